#include "commands/shortcut.h"

#include "app_shell/shortcut/launchpad_shortcut.h"
#include "commands/answer.h"
#include "commands/command_args.h"

namespace pinnacove::commands {

void UpdateLaunchpadShortcut(const framework::AppHandle& app, framework::InvokeRequest& request,
                             framework::Responder& responder) {
    auto shortcut = records::ReadTextArg(ArgsOf(request), "shortcut");
    if (!shortcut) return responder.Reject(shortcut.error());
    Answer(responder, launchpad_shortcut::UpdateLaunchpadShortcut(app, *shortcut));
}

CommandTable ShortcutCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"update_launchpad_shortcut", CommandKind::kSync, UpdateLaunchpadShortcut},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
