#pragma once
// The shell's access to "settings.json", the store file it shares with the pages.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/app.h"
#include "app_shell/startup/launch_on_startup.h"

namespace pinnacove::settings {

inline constexpr char kSettingsFile[] = "settings.json";

Result<std::shared_ptr<startup::SettingsFile>> OpenSettings(const framework::AppHandle& app);

// A setting read leniently: nothing when the store cannot be opened or the key is missing.
std::optional<nlohmann::json> ReadSetting(const framework::AppHandle& app, const std::string& key);

}  // namespace pinnacove::settings
