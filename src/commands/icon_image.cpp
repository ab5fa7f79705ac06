#include "commands/icon_image.h"

#include <string>

#include "commands/answer.h"
#include "commands/command_args.h"
#include "framework/runtime.h"
#include "web_images/website_icons/icon_optimize.h"

namespace pinnacove::commands {

void OptimizeIconImageCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                              framework::Responder& responder) {
    auto dataUri = records::ReadTextArg(ArgsOf(request), "dataUri");
    if (!dataUri) return responder.Reject(dataUri.error());
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to join icon optimization: ",
        [text = std::move(*dataUri)] { return web_images::OptimizeIconImage(text); },
        [](framework::Responder& r, Result<std::string> result) {
            if (!result) return r.Reject(result.error());
            r.ResolveJson(*result);
        });
}

CommandTable IconImageCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"optimize_icon_image", CommandKind::kAsync, OptimizeIconImageCommand},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
