#include "framework/plugins/shell_plugin.h"

namespace pinnacove::framework {

bool ShellPlugin::HandleCommand(const AppHandle&, std::string_view command, InvokeRequest&, Responder& responder) {
    if (command != "open" && command != "execute") return false;
    responder.Reject(kRunProgramsRefused);
    return true;
}

}  // namespace pinnacove::framework
