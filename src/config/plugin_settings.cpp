/*
 * Builds the plug-in settings as one JSON table on first use and hands out references into it. A
 * name without an entry yields a reference to a static null value, so both results stay valid for
 * the rest of the program.
 */
#include "config/plugin_settings.h"

#ifndef PINNACOVE_UPDATER_ENDPOINTS
#define PINNACOVE_UPDATER_ENDPOINTS ""
#endif
#ifndef PINNACOVE_UPDATER_PUBKEY
#define PINNACOVE_UPDATER_PUBKEY ""
#endif

namespace pinnacove::config {
using nlohmann::json;

json MakePluginSettings(std::string_view endpoints, std::string_view pubkey) {
    json list = json::array();
    // Empty pieces are dropped: "a;;b;" gives ["a","b"]. The npos check must come before end + 1,
    // which would wrap to 0 and loop forever.
    while (!endpoints.empty()) {
        const std::size_t end = endpoints.find(';');
        const std::string_view one = endpoints.substr(0, end);
        if (!one.empty()) list.push_back(std::string(one));
        if (end == std::string_view::npos) break;
        endpoints.remove_prefix(end + 1);
    }
    if (list.empty() && pubkey.empty()) return json::object();
    return {
        {"updater",
         {{"endpoints", std::move(list)}, {"pubkey", std::string(pubkey)}, {"windows", {{"installMode", "passive"}}}}}};
}

const json& PluginSettings() {
    static const json table = MakePluginSettings(PINNACOVE_UPDATER_ENDPOINTS, PINNACOVE_UPDATER_PUBKEY);
    return table;
}

const json& PluginSettingsEntry(std::string_view name) {
    static const json kNone;
    const json& table = PluginSettings();
    const auto it = table.find(name);
    return it == table.end() ? kNone : *it;
}

}  // namespace pinnacove::config
