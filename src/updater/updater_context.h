#pragma once
// What the updater work takes from its surroundings, registered once as a state object: the
// compiled-in plug-in settings table, the HTTP client to use and the installer files. Tests
// register one with their own settings, a client that trusts their test CA, and shorter waits.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "updater/service/installer_platform.h"
#include "updater/service/updater_service.h"

namespace pinnacove::updater {

struct UpdaterContext {
    nlohmann::json pluginSettings = nlohmann::json::object();  // {"updater": {...}} or without it
    HttpClientFactory makeClient;
    std::shared_ptr<InstallerPlatform> platform;
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds startupDelay{15000};
    // Where the updater's events go; every window (the framework's emitter) when empty.
    std::function<void(const std::string& event, const std::string& payload)> emit;
};

// The program's: the settings of config/plugin_settings, libcurl, the system's files.
std::shared_ptr<UpdaterContext> CreateSystemUpdaterContext(nlohmann::json pluginSettings);

}  // namespace pinnacove::updater
