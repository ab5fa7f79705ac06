#pragma once
// The IPC worker on this system: the Win32 platform (the SDK library loaded by full path, the
// message-only reply window, the thread's message pump) and the search debug log of the
// application. Elsewhere the library cannot be loaded and every request fails with that text.
#include <memory>
#include <string>

#include "base/result.h"
#include "framework/app.h"
#include "records/search_records.h"
#include "search/everything/ipc_worker.h"

namespace pinnacove::search {

std::shared_ptr<IpcWorkerPlatform> SystemIpcPlatform();
IpcEnvironment SystemIpcEnvironment(const framework::AppHandle& app);

Status EverythingIpcProbe(const std::string& libraryPath, const framework::AppHandle& app);
Result<EverythingSearchPage> EverythingIpcSearch(const std::string& libraryPath, const records::SearchQuery& query,
                                                 const framework::AppHandle& app);
Result<EverythingSearchPage> EverythingIpcSnapshot(const std::string& libraryPath, const records::SearchQuery& query,
                                                   const framework::AppHandle& app);
void ShutdownEverythingIpcWorker(const framework::AppHandle& app);

}  // namespace pinnacove::search
