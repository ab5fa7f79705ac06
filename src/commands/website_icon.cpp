#include "commands/website_icon.h"

#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <string>
#include <thread>

#include "commands/answer.h"
#include "commands/command_args.h"
#include "framework/runtime.h"
#include "records/json_writer.h"
#include "web_images/website_icons/website_icon_extraction.h"

namespace pinnacove::commands {
namespace {

// The event loop extractions run on: one thread of their own, on which any number of them wait
// for the network at once while holding no thread of the runtime or the blocking pool (their
// pictures are decoded on a pool of their own). One thread also keeps the fetches of a call,
// which share its state, from ever running at the same time. Started on first use and kept for
// the life of the process.
boost::asio::io_context& ExtractionLoop() {
    static boost::asio::io_context* loop = [] {
        auto* io = new boost::asio::io_context(1);
        std::thread([io] {
            auto work = boost::asio::make_work_guard(*io);
            for (;;) {
                try {
                    io->run();
                    return;
                } catch (...) {
                    // A task that failed abnormally ends only itself; the loop goes on.
                }
            }
        }).detach();
        return io;
    }();
    return *loop;
}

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

void ExtractWebsiteIconCommand(const framework::AppHandle&, framework::InvokeRequest& request,
                               framework::Responder& responder) {
    auto url = records::ReadTextArg(ArgsOf(request), "url");
    if (!url) return responder.Reject(url.error());
    // The pipeline waits on the network for most of its time, so a slow site must never keep
    // the blocking pool (launches, previews, scans) from its work.
    framework::SpawnOn(ExtractionLoop().get_executor(), AnswerExtraction(std::move(responder), std::move(*url)));
}

CommandTable WebsiteIconCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"extract_website_icon", CommandKind::kAsync, ExtractWebsiteIconCommand},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
