#pragma once
// The compiled-in settings of the plug-ins, by plug-in name. Only the updater can have an
// entry: its release endpoints, the minisign public key its downloads are verified against,
// and the Windows installer mode. Both come from the build configuration (the CMake cache
// variables PINNACOVE_UPDATER_ENDPOINTS and PINNACOVE_UPDATER_PUBKEY, empty by default); a
// build without them has no updater entry and reports updates as not configured. Constant;
// readable from any thread.
#include <nlohmann/json.hpp>
#include <string_view>

namespace pinnacove::config {

// The whole table: {"updater": {"endpoints": [...], "pubkey": "...", "windows": {...}}}, or
// an empty object.
const nlohmann::json& PluginSettings();

// The entry of one plug-in, or a null value when it has none.
const nlohmann::json& PluginSettingsEntry(std::string_view name);

// The table for the given build settings: `endpoints` separated by ";", `pubkey` as given.
nlohmann::json MakePluginSettings(std::string_view endpoints, std::string_view pubkey);

}  // namespace pinnacove::config
