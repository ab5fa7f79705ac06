#pragma once
// The search runtime's host bound to the application: the search debug log, the layout
// store, the registry and Everything.exe, the shipped SDK library and the IPC worker.
#include <memory>

#include "framework/app.h"
#include "search/runtime/runtime_host.h"

namespace pinnacove::search {

std::unique_ptr<RuntimeHost> CreateSystemRuntimeHost(const framework::AppHandle& app);

}  // namespace pinnacove::search
