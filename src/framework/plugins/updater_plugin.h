#pragma once
// The "updater" plug-in and its configuration reader. None of its commands (check, download,
// install, download_and_install) is granted to pages, and it serves none: pages reach updates
// only through the program's own update commands, which use the updater in process. What it
// offers the updater work is the reading of its settings entry ("updater" in the compiled-in
// plug-in settings):
//   {"endpoints": ["https://..."], "pubkey": "<minisign public key, base64>",
//    "windows": {"installMode": "passive" | "basicUi" | "quiet"},
//    "dangerousInsecureTransportProtocol": false}
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/plugin.h"

namespace pinnacove::framework {

enum class UpdaterInstallMode { Passive, BasicUi, Quiet };

struct UpdaterPluginConfig {
    std::vector<std::string> endpoints;  // absolute URL texts, in configuration order; may be empty
    std::string pubkey;                  // exactly as configured; empty when not configured
    UpdaterInstallMode installMode = UpdaterInstallMode::Passive;
    bool allowInsecureTransport = false;  // endpoints other than https:// are refused unless set
};

// Reads the settings entry. Missing optional members take the defaults above; a member of
// the wrong kind, an endpoint that is not an absolute URL or an unknown install mode fails
// with a text naming the member. Whether the updater is configured (endpoints and key
// present) is the caller's question, not a reading error.
Result<UpdaterPluginConfig> ReadUpdaterPluginConfig(const nlohmann::json& entry);

// Holds the settings entry it was built with and its reading, done once by Initialize on
// the main thread and only read afterwards (from any thread). A settings entry that cannot
// be read is a warning, not a stop: the program runs without updates.
class UpdaterPlugin final : public Plugin {
public:
    // `entry` is the plug-in's settings entry, or null when the configuration has none.
    explicit UpdaterPlugin(nlohmann::json entry) : m_entry(std::move(entry)) {}

    std::string_view Name() const override { return "updater"; }
    Status Initialize(const AppHandle& handle) override;

    const nlohmann::json& Entry() const { return m_entry; }
    // Nothing when there is no entry or it could not be read.
    const std::optional<UpdaterPluginConfig>& Config() const { return m_config; }

private:
    nlohmann::json m_entry;
    std::optional<UpdaterPluginConfig> m_config;
};

}  // namespace pinnacove::framework
