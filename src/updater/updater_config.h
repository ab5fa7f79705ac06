#pragma once
// The updater's settings as the program reads them from the plug-in settings table, and the
// configuration status that the settings window shows. Every failure is one message for the
// user, in Chinese.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace pinnacove::updater {

// What a build made without a release endpoint or key says about updates. It is written for
// the user, not the developer (the page shows it in the interface language); which setting is
// missing goes nowhere, since only the build can supply it.
inline constexpr const char* kUpdatesNotConfiguredMessage = "此版本没有设置更新来源，不会检查更新。";

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // in configuration order, never empty
    std::string pubkey;                  // as configured (untrimmed), never blank
};

// `pluginSettings` is the whole table; its "updater" entry is read with the plug-in's reader.
Result<UpdaterSettings> LoadUpdaterConfig(const nlohmann::json& pluginSettings);

// An absolute URL's normalised text, or "更新地址 `<endpoint>` 无法解析：<cause>".
Result<std::string> ParseUpdateEndpoint(const std::string& endpoint);
// Every endpoint in order; the first failure is the result.
Result<std::vector<std::string>> ParseUpdateEndpoints(const std::vector<std::string>& endpoints);

struct UpdaterConfigurationStatus {
    bool configured = false;
    std::string currentVersion;
    std::string target;
    std::vector<std::string> endpoints;
    std::optional<std::string> message;
};

UpdaterConfigurationStatus ComputeConfigurationStatus(const nlohmann::json& pluginSettings,
                                                      const std::string& currentVersion);

}  // namespace pinnacove::updater
