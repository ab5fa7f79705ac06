#include "commands/startup.h"

#include "commands/answer.h"
#include "commands/command_args.h"

namespace pinnacove::commands {
namespace {

constexpr char kNoRunKey[] = "Launch at logon is only available on Windows";

}  // namespace

std::optional<startup::LaunchOnStartup> LaunchOnStartupHost::For(const framework::AppHandle& app) const {
    if (!runKey) return std::nullopt;
    auto open = openSettings;
    return startup::LaunchOnStartup({runKey.get(), executablePath, [open, app] { return open(app); }, warn});
}

void GetLaunchOnStartupEnabled(const framework::AppHandle& app, framework::InvokeRequest&,
                               framework::Responder& responder) {
    auto launch = app.State<LaunchOnStartupHost>().For(app);
    if (!launch) return responder.Reject(kNoRunKey);
    Answer(responder, launch->GetEnabled());
}

void UpdateLaunchOnStartupEnabled(const framework::AppHandle& app, framework::InvokeRequest& request,
                                  framework::Responder& responder) {
    auto& host = app.State<LaunchOnStartupHost>();
    auto enabled = records::ReadArg<bool>(ArgsOf(request), "enabled");
    if (!enabled) return responder.Reject(enabled.error());
    auto launch = host.For(app);
    if (!launch) return responder.Reject(kNoRunKey);
    Answer(responder, launch->UpdateEnabled(*enabled));
}

CommandTable StartupCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"get_launch_on_startup_enabled", CommandKind::kSync, GetLaunchOnStartupEnabled},
        {"update_launch_on_startup_enabled", CommandKind::kSync, UpdateLaunchOnStartupEnabled},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
