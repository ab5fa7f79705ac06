#pragma once
// The installed-application scan and the launcher catalogue as commands: each reads its
// arguments on the main thread, runs its body on the blocking pool and answers from there.
// get_launcher_catalog also writes one summary line to the search debug log.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void ScanInstalledApps(const framework::AppHandle& app, framework::InvokeRequest& request,
                       framework::Responder& responder);
void GetLauncherCatalog(const framework::AppHandle& app, framework::InvokeRequest& request,
                        framework::Responder& responder);
void GetDefaultLauncherFolders(const framework::AppHandle& app, framework::InvokeRequest& request,
                               framework::Responder& responder);

CommandTable CatalogCommands();

}  // namespace pinnacove::commands
