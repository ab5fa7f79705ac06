#pragma once
// The search commands: the runtime's start-up and state, file search pages and snapshots, run
// counts, result icons and previews, and the exit hook that stops the engine's worker. The
// commands that may wait on the engine (a start-up up to 5 s and more, a search up to 32 s)
// run on a pool of their own, so that typed searches waiting on a start-up never hold the
// shared blocking pool that icons, previews and launches need.
#include <functional>
#include <memory>

#include "commands/command_table.h"
#include "framework/app.h"
#include "search/runtime/runtime_host.h"

namespace boost::asio {
class thread_pool;
}  // namespace boost::asio

namespace pinnacove::commands {

void StartSearchRuntime(const framework::AppHandle& app, framework::InvokeRequest& request,
                        framework::Responder& responder);
void GetSearchRuntimeStatus(const framework::AppHandle& app, framework::InvokeRequest& request,
                            framework::Responder& responder);
void SearchFiles(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);
void GetCompleteSearchSnapshot(const framework::AppHandle& app, framework::InvokeRequest& request,
                               framework::Responder& responder);
void RecordSearchResultRun(const framework::AppHandle& app, framework::InvokeRequest& request,
                           framework::Responder& responder);
void GetSearchResultIcons(const framework::AppHandle& app, framework::InvokeRequest& request,
                          framework::Responder& responder);
void GetSearchPreview(const framework::AppHandle& app, framework::InvokeRequest& request,
                      framework::Responder& responder);

// The application's exit hook: stops the IPC worker and resets the runtime state.
void ShutdownSearchRuntime(const framework::AppHandle& app);

// Threads of the pool that the engine-waiting commands run on.
inline constexpr unsigned kSearchWaitThreads = 16;
boost::asio::thread_pool& SearchWaitPool();

// Where the search commands reach the engine, the registry and the layout store: the
// system's host unless a test puts its own in place (nullptr restores the system's).
using SearchHostFactory = std::function<std::unique_ptr<search::RuntimeHost>(const framework::AppHandle&)>;
void SetSearchHostFactory(SearchHostFactory factory);

CommandTable SearchCommands();

}  // namespace pinnacove::commands
