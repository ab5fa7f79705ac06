#include "commands/website_icon.h"

#include <string>

#include "commands/answer.h"
#include "commands/command_args.h"
#include "framework/runtime.h"
#include "records/json_writer.h"
#include "web_images/website_icons/website_icon_extraction.h"

namespace pinnacove::commands {

void ExtractWebsiteIconCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                               framework::Responder& responder) {
    auto url = records::ReadTextArg(ArgsOf(request), "url");
    if (!url) return responder.Reject(url.error());
    // The pipeline waits on the network for most of its time; it runs on its own executor on a
    // blocking-pool thread, and everything it made (client, cookies) ends with the call.
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to join website icon extraction: ",
        [text = std::move(*url)] { return web_images::ExtractWebsiteIconBlocking(text, {}); },
        [](framework::Responder& r, Result<records::WebsiteIconResult> result) {
            if (!result) return r.Reject(result.error());
            records::JsonWriter writer;
            records::WriteValue(writer, *result);
            r.Resolve(std::move(writer).Take());
        });
}

CommandTable WebsiteIconCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"extract_website_icon", CommandKind::kAsync, ExtractWebsiteIconCommand},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
