/*
 * Answers each command it knows at once with one string, taken from the application's
 * configuration or from kFrameworkVersion, without reading the request.
 */
#include "framework/plugins/app_plugin.h"

#include "framework/app.h"

namespace pinnacove::framework {

bool AppPlugin::HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest&, Responder& responder) {
    const AppConfig& config = handle.Config();
    if (command == "name") {
        responder.ResolveJson(config.productName);
    } else if (command == "version") {
        responder.ResolveJson(config.version);
    } else if (command == "identifier") {
        responder.ResolveJson(config.identifier);
    } else if (command == "framework_version") {
        responder.ResolveJson(std::string(kFrameworkVersion));
    } else {
        // The responder is untouched on this path, so the command is still unanswered.
        return false;
    }
    return true;
}

}  // namespace pinnacove::framework
