/*
 * Turns the plug-in settings table into endpoints and a key, and sums up the outcome as a status.
 * The table goes through LoadUpdaterConfig, then its endpoints through ParseUpdateEndpoints; the
 * status function runs both in that order and stops at the first failure, whose text becomes its
 * message. No request is sent: addresses are only parsed with libcurl's URL functions.
 */
#include "updater/updater_config.h"

#include <curl/curl.h>

#include <memory>

#include "base/unicode.h"
#include "framework/plugins/updater_plugin.h"
#include "updater/service/updater_service.h"

namespace pinnacove::updater {
namespace {

// Frees the handle on each return path of ParseUpdateEndpoint.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

}  // namespace

Result<UpdaterSettings> LoadUpdaterConfig(const nlohmann::json& pluginSettings) {
    const auto entry = pluginSettings.is_object() ? pluginSettings.find("updater") : pluginSettings.end();
    if (!pluginSettings.is_object() || entry == pluginSettings.end())
        return Err(std::string(kUpdatesNotConfiguredMessage));
    auto config = framework::ReadUpdaterPluginConfig(*entry);
    if (!config) return Err("此版本的更新设置无效，不会检查更新：" + config.error());
    if (unicode::TrimWhiteSpace(config->pubkey).empty()) return Err(std::string(kUpdatesNotConfiguredMessage));
    if (config->endpoints.empty()) return Err(std::string(kUpdatesNotConfiguredMessage));
    return UpdaterSettings{std::move(config->endpoints), std::move(config->pubkey)};
}

Result<std::string> ParseUpdateEndpoint(const std::string& endpoint) {
    const auto failed = [&](const std::string& cause) { return Err("更新地址 `" + endpoint + "` 无法解析：" + cause); };
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return failed("out of memory");
    // The flag admits schemes this libcurl cannot transfer; a text without a scheme still fails,
    // as no default or guessing flag is given.
    if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, endpoint.c_str(), CURLU_NON_SUPPORT_SCHEME);
        code != CURLUE_OK)
        return failed(curl_url_strerror(code));
    char* text = nullptr;
    if (const CURLUcode code = curl_url_get(url.get(), CURLUPART_URL, &text, 0); code != CURLUE_OK)
        return failed(curl_url_strerror(code));
    // libcurl allocated `text`, so it is copied and then released with curl_free, not with free or
    // delete.
    std::string normalised(text);
    curl_free(text);
    return normalised;
}

Result<std::vector<std::string>> ParseUpdateEndpoints(const std::vector<std::string>& endpoints) {
    std::vector<std::string> urls;
    for (const std::string& endpoint : endpoints) {
        auto url = ParseUpdateEndpoint(endpoint);
        if (!url) return std::move(url).takeError();
        urls.push_back(std::move(*url));
    }
    return urls;
}

UpdaterConfigurationStatus ComputeConfigurationStatus(const nlohmann::json& pluginSettings,
                                                      const std::string& currentVersion) {
    UpdaterConfigurationStatus status;
    status.currentVersion = currentVersion;
    status.target = kUpdateTarget;
    auto settings = LoadUpdaterConfig(pluginSettings);
    if (!settings) {
        status.message = settings.error();
        return status;
    }
    // Filled in before parsing, so an unconfigured status still shows the addresses when one is
    // malformed; if loading failed, the list stays empty.
    status.endpoints = settings->endpoints;
    if (auto urls = ParseUpdateEndpoints(settings->endpoints); !urls) {
        status.message = urls.error();
        return status;
    }
    status.configured = true;
    status.message = "已检测到更新配置，可以直接检查更新。";
    return status;
}

}  // namespace pinnacove::updater
