#pragma once
// Start-up: builds the application and runs its main loop until the process exits.
#include <span>

#include "framework/app.h"

namespace pinnacove::program {

framework::AppConfig ApplicationConfig();

// Builds the application around `assets` (the built front end). Failures are returned.
Result<std::unique_ptr<framework::App>> BuildApp(std::span<const framework::EmbeddedAsset> assets);

// Builds and runs; returns the process exit code.
int Run(std::span<const framework::EmbeddedAsset> assets);

}  // namespace pinnacove::program
