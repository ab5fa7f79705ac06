#include "config/plugin_settings.h"

namespace pinnacove::config {
using nlohmann::json;

const json& PluginSettings() {
    static const json table = {
        {"updater",
         {{"endpoints", json::array()},
          {"pubkey", std::string(kUpdaterPublicKeyNotConfigured)},
          {"windows", {{"installMode", "passive"}}}}},
    };
    return table;
}

const json& PluginSettingsEntry(std::string_view name) {
    static const json kNone;
    const json& table = PluginSettings();
    const auto it = table.find(name);
    return it == table.end() ? kNone : *it;
}

}  // namespace pinnacove::config
