#include "commands/icon_preview.h"

#include "framework/runtime.h"
#include "icons/system_platform.h"
#include "base/unicode.h"
#include "lib/answer.h"
#include "records/command_args.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

namespace {

records::CommandArgs ArgsOf(const InvokeRequest& request) {
    return {request.command, request.args, request.bytes.has_value()};
}

// The task owns the responder from here on; it answers exactly once, when the job is done.
framework::Task<void> DragPreviewTask(AppHandle app, Responder responder, std::string path, std::uint32_t size) {
    auto icon = co_await framework::RunBlocking(app.BlockingPool(), [path = std::move(path), size] {
        return icons::SystemPlatformInstance().Files().GetDragPreviewIcon(path, size);
    });
    if (!icon) co_return responder.Reject("Failed to extract drag preview icon: " + icon.error());
    responder.ResolveJson(*icon);
}

framework::Task<void> CustomIconSourceTask(AppHandle app, Responder responder, std::string path) {
    auto source = co_await framework::RunBlocking(app.BlockingPool(), [path = std::move(path)] {
        return icons::SystemPlatformInstance().Files().GetCustomIconSource(path);
    });
    if (!source) co_return responder.Reject("Failed to load custom icon source: " + source.error());
    // Errors of the work itself pass unchanged.
    lib::Answer(responder, std::move(*source));
}

}  // namespace

void GetDragPreviewIcon(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    const auto args = ArgsOf(request);
    auto path = records::ReadTextArg(args, "path");
    if (!path) return responder.Reject(path.error());
    auto size = records::ReadI32Arg(args, "iconSize");
    if (!size) return responder.Reject(size.error());
    std::string trimmed(unicode::TrimWhiteSpace(*path));
    if (trimmed.empty()) return responder.ResolveJson("");
    const std::uint32_t edge = *size <= 0 ? 32u : static_cast<std::uint32_t>(*size);
    framework::Spawn(app.Runtime(), DragPreviewTask(app, std::move(responder), std::move(trimmed), edge));
}

void GetCustomIconSource(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto path = records::ReadTextArg(ArgsOf(request), "path");
    if (!path) return responder.Reject(path.error());
    std::string trimmed(unicode::TrimWhiteSpace(*path));
    if (trimmed.empty()) return responder.ResolveJson("");
    framework::Spawn(app.Runtime(), CustomIconSourceTask(app, std::move(responder), std::move(trimmed)));
}

}  // namespace pinnacove::commands
