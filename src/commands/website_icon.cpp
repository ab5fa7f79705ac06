#include "commands/website_icon.h"

#include <string>

#include "commands/answer.h"
#include "commands/command_args.h"
#include "framework/runtime.h"
#include "records/json_writer.h"
#include "web_images/website_icons/website_icon_extraction.h"

namespace pinnacove::commands {
namespace {

framework::Task<void> AnswerExtraction(framework::Responder responder, std::string url) {
    // Named first: GCC 12 destroys temporaries of a co_await expression twice.
    web_images::WebsiteIconSettings settings;
    auto result = co_await web_images::ExtractWebsiteIcon(std::move(url), std::move(settings));
    if (!result) {
        responder.Reject(result.error());
        co_return;
    }
    records::JsonWriter writer;
    records::WriteValue(writer, *result);
    responder.Resolve(std::move(writer).Take());
}

}  // namespace

void ExtractWebsiteIconCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                               framework::Responder& responder) {
    auto url = records::ReadTextArg(ArgsOf(request), "url");
    if (!url) return responder.Reject(url.error());
    // The pipeline waits on the network for most of its time: it is a task of the runtime that
    // holds no thread while it waits, so a slow site never keeps the blocking pool (launches,
    // previews, scans) from its work. Its fetches share the call's state, hence the strand.
    framework::SpawnSerial(app.Runtime(), AnswerExtraction(std::move(responder), std::move(*url)));
}

CommandTable WebsiteIconCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"extract_website_icon", CommandKind::kAsync, ExtractWebsiteIconCommand},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
