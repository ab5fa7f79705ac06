#include "commands/shortcut.h"

#include "launchpad_shortcut/launchpad_shortcut.h"
#include "lib/answer.h"
#include "records/command_args.h"

namespace pinnacove::commands {

void UpdateLaunchpadShortcut(const framework::AppHandle& app, framework::InvokeRequest& request,
                             framework::Responder& responder) {
    auto shortcut = records::ReadTextArg({request.command, request.args, request.bytes.has_value()}, "shortcut");
    if (!shortcut) return responder.Reject(shortcut.error());
    lib::Answer(responder, launchpad_shortcut::UpdateLaunchpadShortcut(app, *shortcut));
}

}  // namespace pinnacove::commands
