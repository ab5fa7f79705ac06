#include "framework/plugins/updater_plugin.h"

#include "framework/warning.h"

namespace pinnacove::framework {
using nlohmann::json;

namespace {

Error Invalid(std::string_view member, std::string_view reason) {
    return Err("invalid updater setting `" + std::string(member) + "`: " + std::string(reason));
}

bool IsSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// "<scheme>://<host>...": enough to tell a URL from a stray text; the updater work parses
// the endpoints fully before it uses them.
bool IsAbsoluteUrl(std::string_view text) {
    const auto colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeCharacter(text[i], i == 0)) return false;
    }
    const std::string_view rest = text.substr(colon + 3);
    if (rest.empty() || rest.front() == '/') return false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

Result<UpdaterPluginConfig> ReadUpdaterPluginConfig(const json& entry) {
    if (!entry.is_object()) return Err("invalid updater settings: expected an object");
    UpdaterPluginConfig config;
    if (const auto endpoints = entry.find("endpoints"); endpoints != entry.end() && !endpoints->is_null()) {
        if (!endpoints->is_array()) return Invalid("endpoints", "expected a list of URLs");
        for (const json& endpoint : *endpoints) {
            if (!endpoint.is_string() || !IsAbsoluteUrl(endpoint.get_ref<const std::string&>()))
                return Invalid("endpoints", "expected absolute URLs, found " + endpoint.dump());
            config.endpoints.push_back(endpoint.get<std::string>());
        }
    }
    const auto pubkey = entry.find("pubkey");
    if (pubkey == entry.end() || !pubkey->is_string()) return Invalid("pubkey", "expected a text");
    config.pubkey = pubkey->get<std::string>();
    if (const auto windows = entry.find("windows"); windows != entry.end() && !windows->is_null()) {
        if (!windows->is_object()) return Invalid("windows", "expected an object");
        if (const auto mode = windows->find("installMode"); mode != windows->end() && !mode->is_null()) {
            if (*mode == "passive") {
                config.installMode = UpdaterInstallMode::Passive;
            } else if (*mode == "basicUi") {
                config.installMode = UpdaterInstallMode::BasicUi;
            } else if (*mode == "quiet") {
                config.installMode = UpdaterInstallMode::Quiet;
            } else {
                return Invalid("windows.installMode", "expected \"passive\", \"basicUi\" or \"quiet\"");
            }
        }
    }
    if (const auto insecure = entry.find("dangerousInsecureTransportProtocol");
        insecure != entry.end() && !insecure->is_null()) {
        if (!insecure->is_boolean()) return Invalid("dangerousInsecureTransportProtocol", "expected true or false");
        config.allowInsecureTransport = insecure->get<bool>();
    }
    return config;
}

Status UpdaterPlugin::Initialize(const AppHandle&) {
    if (m_entry.is_null()) return {};
    auto config = ReadUpdaterPluginConfig(m_entry);
    if (!config) {
        Warn("read the updater settings", config.error());
        return {};
    }
    m_config = std::move(config).value();
    return {};
}

}  // namespace pinnacove::framework
