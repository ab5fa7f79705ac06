#include "commands/icon_preview.h"

#include <string>
#include <type_traits>

#include "commands/command_args.h"
#include "framework/runtime.h"
#include "library/icon_shell/system_platform.h"
#include "base/unicode.h"
#include "commands/answer.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

namespace {


// Runs `job` on the blocking pool and answers from there: the job's value, its error text
// unchanged, or `failurePrefix` and the runtime's text when the job failed abnormally.
// The job is posted directly rather than awaited through framework::RunBlocking: with GCC 12
// that coroutine destroys a job's captured strings twice (seen under AddressSanitizer).
template <class Job>
void AnswerFromBlockingPool(const AppHandle& app, Responder responder, const char* failurePrefix, Job job) {
    boost::asio::post(app.BlockingPool(), [responder = std::move(responder), failurePrefix,
                                           job = std::move(job)]() mutable {
        using Value = std::invoke_result_t<Job&>;
        auto outcome = framework::detail::RunGuarded<Value>(job);
        if (!outcome.value) return responder.Reject(failurePrefix + outcome.error);
        if constexpr (std::is_same_v<Value, std::string>) {
            responder.ResolveJson(*outcome.value);
        } else {
            Answer(responder, std::move(*outcome.value));
        }
    });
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
    AnswerFromBlockingPool(app, std::move(responder), "Failed to extract drag preview icon: ",
                           [path = std::move(trimmed), edge] {
                               return icons::SystemPlatformInstance().Files().GetDragPreviewIcon(path, edge);
                           });
}

void GetCustomIconSource(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto path = records::ReadTextArg(ArgsOf(request), "path");
    if (!path) return responder.Reject(path.error());
    std::string trimmed(unicode::TrimWhiteSpace(*path));
    if (trimmed.empty()) return responder.ResolveJson("");
    AnswerFromBlockingPool(app, std::move(responder), "Failed to load custom icon source: ", [path = std::move(trimmed)] {
        return icons::SystemPlatformInstance().Files().GetCustomIconSource(path);
    });
}

}  // namespace pinnacove::commands
