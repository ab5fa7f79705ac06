#include "commands/icon_preview.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "base/unicode.h"
#include "commands/answer.h"
#include "commands/command_args.h"
#include "commands/path_args.h"
#include "framework/runtime.h"
#include "library/icon_shell/system_platform.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

namespace {

// The previews answer a data URI text as it is and any other value through Answer.
template <class Job>
void AnswerPreview(const AppHandle& app, Responder& responder, const char* joinFailurePrefix, Job job) {
    framework::AnswerOnBlockingPool(app.BlockingPool(), std::move(responder), joinFailurePrefix, std::move(job),
                                    [](Responder& r, auto value) {
                                        if constexpr (std::is_same_v<decltype(value), std::string>) {
                                            r.ResolveJson(value);
                                        } else {
                                            Answer(r, std::move(value));
                                        }
                                    });
}

}  // namespace

std::uint32_t DragPreviewEdge(std::int32_t asked) {
    if (asked <= 0) return 32;
    return std::min(static_cast<std::uint32_t>(asked), kLargestPreviewEdge);
}

void GetDragPreviewIcon(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const auto args = ArgsOf(request);
    auto path = ReadShellTargetArg(args, "path");
    if (!path) return responder.Reject(path.error());
    auto size = records::ReadI32Arg(args, "iconSize");
    if (!size) return responder.Reject(size.error());
    std::string trimmed(unicode::TrimWhiteSpace(*path));
    if (trimmed.empty()) return responder.ResolveJson("");
    const std::uint32_t edge = DragPreviewEdge(*size);
    AnswerPreview(app, responder, "Failed to extract drag preview icon: ", [path = std::move(trimmed), edge] {
        return icons::SystemPlatformInstance().Files().GetDragPreviewIcon(path, edge);
    });
}

void GetCustomIconSource(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto path = ReadFileSystemPathArg(ArgsOf(request), "path");
    if (!path) return responder.Reject(path.error());
    std::string trimmed(unicode::TrimWhiteSpace(*path));
    if (trimmed.empty()) return responder.ResolveJson("");
    AnswerPreview(app, responder, "Failed to load custom icon source: ", [path = std::move(trimmed)] {
        return icons::SystemPlatformInstance().Files().GetCustomIconSource(path);
    });
}

CommandTable IconPreviewCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"get_custom_icon_source", CommandKind::kAsync, GetCustomIconSource},
        {"get_drag_preview_icon", CommandKind::kAsync, GetDragPreviewIcon},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
