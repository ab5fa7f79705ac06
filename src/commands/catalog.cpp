#include "commands/catalog.h"

#include "commands/command_args.h"
#include "framework/runtime.h"
#include "records/catalog_records.h"
#include "records/json_writer.h"
#include "search/everything/debug_log.h"
#include "shell_integration/app_scan/installed_apps.h"
#include "shell_integration/app_scan/launcher_catalog.h"

namespace pinnacove::commands {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

void ScanInstalledApps(const AppHandle& app, InvokeRequest&, Responder& responder) {
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder),
        "Failed to scan installed apps: ", [app] { return app_scan::ScanInstalledApps(app); },
        [](Responder& r, const std::vector<records::ImportCandidate>& candidates) {
            r.Resolve(records::ToCompactJson(candidates));
        });
}

void GetLauncherCatalog(const AppHandle& app, InvokeRequest& request, Responder& responder) {
    auto config = records::ReadArg<records::LauncherCatalogConfig>(ArgsOf(request), "config");
    if (!config) return responder.Reject(config.error());
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to join launcher catalog task: ",
        [config = std::move(config).value()] {
            return app_scan::GetLauncherCatalog(app_scan::SystemScanSystem(), config);
        },
        // Only a walk that finished is logged.
        [app](Responder& r, const records::LauncherCatalog& catalog) {
            search::LogSearchDebug(app, app_scan::CatalogSummaryLine(catalog));
            r.Resolve(records::ToCompactJson(catalog));
        });
}

void GetDefaultLauncherFolders(const AppHandle& app, InvokeRequest&, Responder& responder) {
    framework::AnswerOnBlockingPool(
        app.BlockingPool(), std::move(responder), "Failed to join default launcher folders task: ",
        [] { return app_scan::GetDefaultLauncherFolders(app_scan::SystemScanSystem()); },
        [](Responder& r, const std::vector<records::DefaultLauncherFolder>& folders) {
            r.Resolve(records::ToCompactJson(folders));
        });
}

CommandTable CatalogCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"scan_installed_apps", CommandKind::kAsync, ScanInstalledApps},
        {"get_launcher_catalog", CommandKind::kAsync, GetLauncherCatalog},
        {"get_default_launcher_folders", CommandKind::kAsync, GetDefaultLauncherFolders},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
