#pragma once
// The shell's access to "settings.json", the store file it shares with the pages.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_shell/settings/settings_file.h"
#include "base/result.h"
#include "framework/app.h"
#include "framework/plugins/store.h"

namespace pinnacove::settings {

inline constexpr char kSettingsFile[] = "settings.json";

Result<std::shared_ptr<settings::SettingsFile>> OpenSettings(const framework::AppHandle& app);

// A setting read leniently: nothing when the store cannot be opened or the key is missing.
// Every back-end read of "settings.json" goes through one of these.
std::optional<nlohmann::json> ReadSetting(const framework::AppHandle& app, const std::string& key);
std::optional<nlohmann::json> ReadSetting(framework::StoreCollection& stores, const std::string& key);

// True only when the setting holds the JSON value true.
bool SettingIsTrue(const framework::AppHandle& app, const std::string& key);

}  // namespace pinnacove::settings
