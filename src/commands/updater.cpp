#include "commands/updater.h"

#include "framework/runtime.h"
#include "updater/update_commands.h"

namespace pinnacove::commands {
namespace {

using framework::AppHandle;
using framework::InvokeRequest;
using framework::Responder;

void CheckPersistedUpdateCommand(const AppHandle& app, InvokeRequest&, Responder& responder) {
    responder.ResolveJson(updater::CheckPersistedUpdate(app));
}

void GetUpdaterConfigurationStatusCommand(const AppHandle& app, InvokeRequest&, Responder& responder) {
    responder.Resolve(updater::ToJsonText(updater::GetUpdaterConfigurationStatus(app)));
}

framework::Task<void> AnswerCheck(AppHandle app, std::shared_ptr<updater::PendingUpdate> pending, Responder responder) {
    auto result = co_await updater::CheckForAppUpdate(app, std::move(pending));
    if (!result) {
        responder.Reject(result.error());
        co_return;
    }
    responder.Resolve(updater::ToJsonText(*result));
}

framework::Task<void> AnswerInstall(AppHandle app, std::shared_ptr<updater::PendingUpdate> pending,
                                    Responder responder) {
    auto installed = co_await updater::InstallAppUpdate(app, std::move(pending));
    if (!installed) {
        responder.Reject(installed.error());
        co_return;
    }
    responder.Resolve("null");
}

// The state object comes from the framework; the call is refused before the body without it.
std::shared_ptr<updater::PendingUpdate> PendingOf(const AppHandle& app, Responder& responder) {
    auto pending = app.States().Shared<updater::PendingUpdate>();
    if (!pending) responder.Reject("state not managed for field `pendingUpdate` on command");
    return pending;
}

void CheckForAppUpdateCommand(const AppHandle& app, InvokeRequest&, Responder& responder) {
    auto pending = PendingOf(app, responder);
    if (!pending) return;
    framework::Spawn(app.Runtime(), AnswerCheck(app, std::move(pending), std::move(responder)));
}

void InstallAppUpdateCommand(const AppHandle& app, InvokeRequest&, Responder& responder) {
    auto pending = PendingOf(app, responder);
    if (!pending) return;
    framework::Spawn(app.Runtime(), AnswerInstall(app, std::move(pending), std::move(responder)));
}

}  // namespace

CommandTable UpdaterCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"check_persisted_update", CommandKind::kSync, CheckPersistedUpdateCommand},
        {"get_updater_configuration_status", CommandKind::kSync, GetUpdaterConfigurationStatusCommand},
        {"check_for_app_update", CommandKind::kAsync, CheckForAppUpdateCommand},
        {"install_app_update", CommandKind::kAsync, InstallAppUpdateCommand},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
