#pragma once
// Start-up: builds the application and runs its main loop until the process exits.
#include <memory>
#include <span>

#include "framework/app.h"
#include "updater/updater_context.h"

namespace pinnacove::program {

framework::AppConfig ApplicationConfig();

// What a test build of the program replaces; the shipped program passes nothing.
struct RunOverrides {
    // In place of the compiled-in updater settings, libcurl with the system's trust and the
    // usual waits: the end-to-end tests point it at their stand-in release host.
    std::shared_ptr<updater::UpdaterContext> updaterContext;
};

// Builds the application around `assets` (the built front end). Failures are returned.
Result<std::unique_ptr<framework::App>> BuildApp(std::span<const framework::EmbeddedAsset> assets,
                                                 const RunOverrides& overrides = {});

// Builds and runs; returns the process exit code.
int Run(std::span<const framework::EmbeddedAsset> assets, const RunOverrides& overrides = {});

}  // namespace pinnacove::program
