#pragma once
// Icon-library commands. The synchronous ones run on the main thread inside the dispatcher;
// import_app_entries and scan_invalid_icons start a task that runs their work on the blocking
// pool and answers when it is done.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void GetIcons(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);
void GetIconManagerItems(const framework::AppHandle& app, framework::InvokeRequest& request,
                         framework::Responder& responder);
void CreateIconEntry(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder);
void UpdateIconEntry(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder);
void GetIconEditSource(const framework::AppHandle& app, framework::InvokeRequest& request,
                       framework::Responder& responder);
void ImportDroppedPaths(const framework::AppHandle& app, framework::InvokeRequest& request,
                        framework::Responder& responder);
void HideIcons(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);
void UnhideIcons(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);
void DeleteIcons(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);
void ImportAppEntries(const framework::AppHandle& app, framework::InvokeRequest& request,
                      framework::Responder& responder);
void ScanInvalidIcons(const framework::AppHandle& app, framework::InvokeRequest& request,
                      framework::Responder& responder);
// Starts an icon's target, or brings its running instance forward, on the blocking pool.
void LaunchApp(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable IconCommands();

}  // namespace pinnacove::commands
