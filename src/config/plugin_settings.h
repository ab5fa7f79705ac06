#pragma once
// The compiled-in settings of the plug-ins, by plug-in name. Only the updater has an entry:
// its update endpoints, the public key its downloads are verified against, and the Windows
// installer mode. Constant; readable from any thread.
#include <nlohmann/json.hpp>
#include <string_view>

namespace pinnacove::config {

// No release endpoint and no signing key have been set up for this build yet. The updater
// reports itself as not configured while the endpoint list is empty or the key is blank;
// fill both in here (one https:// endpoint, the base64 minisign public key) to turn it on.
inline constexpr std::string_view kUpdaterPublicKeyNotConfigured = "";

// The whole table: {"updater": {"endpoints": [...], "pubkey": "...", "windows": {...}}}.
const nlohmann::json& PluginSettings();

// The entry of one plug-in, or a null value when it has none.
const nlohmann::json& PluginSettingsEntry(std::string_view name);

}  // namespace pinnacove::config
