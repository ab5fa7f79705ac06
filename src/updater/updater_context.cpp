/*
 * Assembles the surroundings the running program uses, with clients made by libcurl; `emit` stays
 * empty, so events go to the windows, and both waits keep their defaults.
 */
#include "updater/updater_context.h"

#include "framework/http/curl_client.h"

namespace pinnacove::updater {

std::shared_ptr<UpdaterContext> CreateSystemUpdaterContext(nlohmann::json pluginSettings) {
    auto context = std::make_shared<UpdaterContext>();
    context->pluginSettings = std::move(pluginSettings);
    context->makeClient = [](framework::http::ClientOptions options) {
        return framework::http::MakeCurlClient(std::move(options));
    };
    context->platform = CreateSystemInstallerPlatform();
    return context;
}

}  // namespace pinnacove::updater
