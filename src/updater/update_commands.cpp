/*
 * Carries out the updater's commands: report the configuration, check, install, and write the
 * results as JSON. A check leaves its find in two places, the in-memory pending slot and the
 * persisted record; an installation takes the slot's update and reports its course through events.
 * A process-wide flag admits one installation at a time.
 */
#include "updater/update_commands.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "updater/pending_store.h"
#include "updater/update_check.h"
#include "updater/update_events.h"
#include "updater/updater_context.h"

namespace pinnacove::updater {
namespace {
using nlohmann::ordered_json;

// Claimed before the pending update is taken and cleared ahead of each later return in the install
// command; a return that left it set would block further installations until the process ends.
std::atomic<bool> g_installing{false};

ordered_json OptionalText(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

// The ordered JSON type writes keys in the order of these assignments. Absent optional values are
// written as null, so the set of keys does not vary.
ordered_json RecordJson(const records::PersistedUpdateMetadata& record) {
    ordered_json object = ordered_json::object();
    object["version"] = record.version;
    object["currentVersion"] = record.currentVersion;
    object["target"] = record.target;
    object["body"] = OptionalText(record.body);
    object["date"] = OptionalText(record.date);
    return object;
}

// The byte total and the "started" flag of one installation's chunk callback.
struct DownloadProgress {
    std::atomic<std::uint64_t> downloaded{0};
    std::atomic<bool> started{false};
};

}  // namespace

std::string ToJsonText(const UpdaterConfigurationStatus& status) {
    ordered_json object = ordered_json::object();
    object["configured"] = status.configured;
    object["currentVersion"] = status.currentVersion;
    object["target"] = status.target;
    object["endpoints"] = status.endpoints;
    object["message"] = OptionalText(status.message);
    return object.dump();
}

std::string ToJsonText(const AppUpdateCheckResult& result) {
    ordered_json object = ordered_json::object();
    object["configured"] = result.configured;
    object["available"] = result.available;
    object["currentVersion"] = result.currentVersion;
    object["target"] = result.target;
    object["endpoints"] = result.endpoints;
    object["update"] = result.update ? RecordJson(*result.update) : ordered_json(nullptr);
    object["message"] = OptionalText(result.message);
    return object.dump();
}

// Applies the same test as the start-up announcement but only answers: a stale record gives false
// and stays stored.
bool CheckPersistedUpdate(const framework::AppHandle& app) {
    auto record = LoadPendingUpdate(app);
    if (!record) return false;
    const std::string& running = app.Config().version;
    return record->version != running && record->currentVersion == running;
}

UpdaterConfigurationStatus GetUpdaterConfigurationStatus(const framework::AppHandle& app) {
    return ComputeConfigurationStatus(app.State<UpdaterContext>().pluginSettings, app.Config().version);
}

// The handle and slot are taken by value because they are used again after the coroutine resumes.
// Error returns leave the slot and the record as they were, while "not configured" and "no update"
// clear both.
Task<Result<AppUpdateCheckResult>> CheckForAppUpdate(framework::AppHandle app, std::shared_ptr<PendingUpdate> pending) {
    using Outcome = Result<AppUpdateCheckResult>;
    const UpdaterConfigurationStatus status = GetUpdaterConfigurationStatus(app);
    AppUpdateCheckResult result;
    result.configured = status.configured;
    result.currentVersion = status.currentVersion;
    result.target = status.target;
    result.endpoints = status.endpoints;
    if (!status.configured) {
        pending->Set(std::nullopt);
        ClearPendingUpdate(app);
        result.message = status.message;
        co_return Outcome(std::move(result));
    }
    auto service = BuildUpdater(app);
    if (!service) co_return Outcome(Err(service.error()));
    auto found = co_await (*service)->Check();
    if (!found) co_return Outcome(Err("检查更新失败：" + found.error()));
    // A reference into `found`, emptied of its contents by the move into the slot below, so the
    // record, the saved copy and the message must be made from it first. Without an update, that
    // same `Set` call empties the slot.
    std::optional<Update>& update = found.value();
    if (update) {
        result.update = MakeUpdateRecord(*update);
        SavePendingUpdate(app, *update);
    } else {
        ClearPendingUpdate(app);
    }
    result.available = update.has_value();
    result.message = update ? "检测到可用更新。" : "当前已是最新版本。";
    pending->Set(std::move(update));
    co_return Outcome(std::move(result));
}

Task<Status> InstallAppUpdate(framework::AppHandle app, std::shared_ptr<PendingUpdate> pending) {
    bool idle = false;
    // Succeeds only when the flag was false, so a second caller is turned away before it can touch
    // the pending slot.
    if (!g_installing.compare_exchange_strong(idle, true)) co_return Status(Err("更新安装已在进行中，请稍候。"));
    std::optional<Update> update = pending->Take();
    if (!update) {
        g_installing.store(false);
        co_return Status(Err("没有待安装的更新，请先执行“检查更新”。"));
    }
    // Shared because a std::function may be copied and the atomics inside cannot be; all copies of
    // the callback then count into one total.
    auto progress = std::make_shared<DownloadProgress>();
    ChunkCallback onChunk = [app, progress](std::uint64_t chunk, std::optional<std::uint64_t> total) {
        // `fetch_add` returns the total before the addition, so the chunk is added again for the
        // event: after 4096 bytes, a chunk of 1024 returns 4096 and reports 5120.
        const std::uint64_t downloaded = progress->downloaded.fetch_add(chunk) + chunk;
        // Only the first chunk finds the flag false, so the start event is sent once, before any
        // progress, and not at all for an empty body.
        if (!progress->started.exchange(true)) EmitProgress(app, StartedPayload(total));
        EmitProgress(app, ProgressPayload(chunk, downloaded, total));
    };
    std::function<void()> onDownloaded = [app] { EmitProgress(app, KindOnlyPayload("installing")); };
    // Holds the service independently of the update, so it stays alive while its coroutine is
    // suspended.
    const std::shared_ptr<const UpdaterService> service = update->service;
    Status installed = co_await service->DownloadAndInstall(*update, std::move(onChunk), std::move(onDownloaded));
    // Released before the closing events, so a listener that answers one by starting another
    // installation is not refused.
    g_installing.store(false);
    update.reset();
    if (installed) {
        ClearPendingUpdate(app);
        EmitProgress(app, KindOnlyPayload("finished"));
        co_return Status();
    }
    // The persisted record is kept on failure; only success clears it. The same text goes to the
    // event and to the caller.
    const std::string message = "下载安装更新失败：" + installed.error();
    EmitProgress(app, ErrorPayload(message));
    co_return Status(Err(message));
}

}  // namespace pinnacove::updater
