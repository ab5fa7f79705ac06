/*
 * Handles the remembered update on the calling thread, then leaves a fresh check to a detached
 * thread that sleeps first. Both steps use the same persisted record and emit the same event, and
 * the first is finished before the thread starts. Only the fresh check fills the in-memory pending
 * slot; announcing the record does not.
 */
#include "updater/startup_check.h"

#include <atomic>
#include <thread>

#include "base/fatal.h"
#include "framework/plugins/log.h"
#include "updater/pending_store.h"
#include "updater/pending_update.h"
#include "updater/update_check.h"
#include "updater/update_events.h"
#include "updater/updater_context.h"

namespace pinnacove::updater {
namespace {

constexpr const char* kLogTarget = "pinnacove_lib::updater";
std::atomic<bool> g_startupCheckStarted{false};

}  // namespace

namespace detail {

void AnnounceOrClearPersistedUpdate(const framework::AppHandle& app) {
    auto record = LoadPendingUpdate(app);
    if (!record) return;
    const std::string& running = app.Config().version;
    // The versions are compared as plain text. With 1.2.0 running, a record of 1.1.0 to 1.2.0 is
    // already installed and is cleared, as is one written by 1.1.0 for 1.3.0; a record of 1.2.0 to
    // 1.3.0 is announced.
    if (record->version == running || record->currentVersion != running) {
        ClearPendingUpdate(app);
        return;
    }
    if (framework::LogEnabled(framework::LogLevel::Info))
        framework::Log(framework::LogLevel::Info, kLogTarget, "Found persisted update info for v" + record->version);
    EmitUpdaterEvent(app, kUpdateAvailableEvent, UpdateAvailablePayload(record->version, record->body));
}

void UpdateCheckThreadMain(framework::AppHandle app, std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    CheckOutcome outcome = BlockOnRuntime(app, RunUpdateCheck(app));
    // A failed check says nothing about the remembered update, so the record is kept; only a
    // definite "no update" clears it.
    if (auto* failed = std::get_if<CheckFailed>(&outcome)) {
        if (framework::LogEnabled(framework::LogLevel::Error))
            framework::Log(framework::LogLevel::Error, kLogTarget, "Startup update check failed: " + failed->message);
        return;
    }
    if (std::holds_alternative<NoUpdate>(outcome)) {
        ClearPendingUpdate(app);
        return;
    }
    Update& update = std::get<Update>(outcome);
    // Copied because the update is moved into the pending slot before the event is built. The
    // event goes last, so its listeners find the record and the slot already set.
    const std::string version = update.version;
    const std::optional<std::string> body = update.body;
    SavePendingUpdate(app, update);
    if (auto pending = app.States().Shared<PendingUpdate>()) pending->Set(std::move(update));
    EmitUpdaterEvent(app, kUpdateAvailableEvent, UpdateAvailablePayload(version, body));
}

}  // namespace detail

void StartUpdateCheckThread(const framework::AppHandle& app) {
    // An application without the updater's surroundings (a test's) has no updates to check.
    const auto context = app.States().Shared<UpdaterContext>();
    if (!context) return;
    // `exchange` returns the old value, so just one of several concurrent callers sees false and
    // goes on. It follows the context test so that a call without a context does not use up the
    // single run.
    if (g_startupCheckStarted.exchange(true)) return;
    detail::AnnounceOrClearPersistedUpdate(app);
    const std::chrono::milliseconds delay = context->startupDelay;
    try {
        // The thread receives its own copies of the handle and the delay, since it outlives this
        // call.
        std::thread(&detail::UpdateCheckThreadMain, app, delay).detach();
    } catch (const std::system_error& error) {
        FatalError(std::string("failed to spawn thread: ") + error.what());
    }
}

}  // namespace pinnacove::updater
