#include "commands/wallpaper.h"

#include <string>

#include <nlohmann/json.hpp>

#include "app_shell/local_data/local_data.h"
#include "commands/answer.h"
#include "commands/command_args.h"
#include "framework/runtime.h"
#include "web_images/wallpapers/background_original.h"
#include "web_images/wallpapers/wallpaper_fetch.h"

namespace pinnacove::commands {
namespace {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

using Fetch = framework::Task<Result<std::string>> (*)(web_images::LazyWallpaperClient&, std::string,
                                                       web_images::WallpaperTimeLimits);

framework::Task<void> AnswerFetch(Fetch fetch, std::string url, Responder responder) {
    auto result = co_await fetch(web_images::ProcessWallpaperClient(), std::move(url), {});
    if (!result) {
        responder.Reject(result.error());
        co_return;
    }
    responder.ResolveJson(nlohmann::json(std::move(result).value()));
}

void StartFetch(const AppHandle& app, InvokeRequest& request, Responder& responder, Fetch fetch) {
    auto url = records::ReadTextArg(ArgsOf(request), "url");
    if (!url) return responder.Reject(url.error());
    framework::Spawn(app.Runtime(), AnswerFetch(fetch, std::move(*url), std::move(responder)));
}

void FetchWallpaperFeedCommand(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    StartFetch(app, request, responder, &web_images::FetchWallpaperFeed);
}

void FetchWallpaperImageCommand(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    StartFetch(app, request, responder, &web_images::FetchWallpaperImage);
}

web_images::BackgroundPathResolver LocalDataNames(const AppHandle& app) {
    return [app](std::string_view name) { return local_data::ScopedAppLocalDataPath(app, name); };
}

void SaveBackgroundOriginalCommand(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto dataUri = records::ReadTextArg(ArgsOf(request), "dataUri");
    if (!dataUri) return responder.Reject(dataUri.error());
    AnswerFromBlockingPool(app, responder, "Failed to join background original task: ",
                           [resolve = LocalDataNames(app), text = std::move(*dataUri)] {
                               return web_images::SaveBackgroundOriginal(resolve, text);
                           });
}

void LoadBackgroundOriginalCommand(const AppHandle& app, InvokeRequest&, Responder& responder) {
    AnswerFromBlockingPool(app, responder, "Failed to join background original task: ",
                           [resolve = LocalDataNames(app)] { return web_images::LoadBackgroundOriginal(resolve); });
}

void ClearBackgroundOriginalCommand(const AppHandle& app, InvokeRequest&, Responder& responder) {
    AnswerFromBlockingPool(app, responder, "Failed to join background original task: ",
                           [resolve = LocalDataNames(app)] { return web_images::ClearBackgroundOriginal(resolve); });
}

}  // namespace

CommandTable WallpaperCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"fetch_wallpaper_feed", CommandKind::kAsync, FetchWallpaperFeedCommand},
        {"fetch_wallpaper_image", CommandKind::kAsync, FetchWallpaperImageCommand},
        {"save_background_original", CommandKind::kAsync, SaveBackgroundOriginalCommand},
        {"load_background_original", CommandKind::kAsync, LoadBackgroundOriginalCommand},
        {"clear_background_original", CommandKind::kAsync, ClearBackgroundOriginalCommand},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
