#pragma once
// The bodies of the four update commands. The first two are synchronous reads; the check
// and the installation are tasks of the runtime. Installations are serialised by one
// process-wide guard.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/app.h"
#include "records/update_records.h"
#include "updater/pending_update.h"
#include "updater/updater_config.h"

namespace pinnacove::updater {

struct AppUpdateCheckResult {
    bool configured = false;
    bool available = false;
    std::string currentVersion;
    std::string target;
    std::vector<std::string> endpoints;
    std::optional<records::PersistedUpdateMetadata> update;
    std::optional<std::string> message;
};

// Compact JSON in field order.
std::string ToJsonText(const UpdaterConfigurationStatus& status);
std::string ToJsonText(const AppUpdateCheckResult& result);

// A remembered update for the running version is waiting. Reads only.
bool CheckPersistedUpdate(const framework::AppHandle& app);
UpdaterConfigurationStatus GetUpdaterConfigurationStatus(const framework::AppHandle& app);
Task<Result<AppUpdateCheckResult>> CheckForAppUpdate(framework::AppHandle app, std::shared_ptr<PendingUpdate> pending);
// Null on success (when the service returns at all), or "下载安装更新失败：<cause>" and the
// other refusals; every way out releases the install guard.
Task<Status> InstallAppUpdate(framework::AppHandle app, std::shared_ptr<PendingUpdate> pending);

}  // namespace pinnacove::updater
