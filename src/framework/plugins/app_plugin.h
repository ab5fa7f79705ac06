#pragma once
// The "app" plug-in: the application's identity for pages (the settings window's About tab).
// Answers from the configuration the application was built with; holds no state and runs
// on the main thread. Commands, none with arguments:
//   name -> product name, version -> version, identifier -> identifier,
//   framework_version -> kFrameworkVersion
#include <string_view>

#include "framework/plugin.h"

namespace pinnacove::framework {

// Version of this application framework (the plug-in interface and the page channel).
inline constexpr std::string_view kFrameworkVersion = "1.0.0";

// Answers the identity commands above from AppHandle::Config. Owns nothing; its commands run
// on the main thread and answer at once.
class AppPlugin final : public Plugin {
public:
    std::string_view Name() const override { return "app"; }
    bool HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest& request,
                       Responder& responder) override;
};

}  // namespace pinnacove::framework
