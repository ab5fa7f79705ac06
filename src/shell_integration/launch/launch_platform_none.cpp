// Natively nothing can be started: every launch fails with the same cause.
#include "shell_integration/launch/launch_target.h"
#include "shell_integration/launch/reveal.h"

namespace pinnacove::launch {

namespace {

class NoLaunchPlatform final : public LaunchPlatform {
public:
    Status StartExplorer(const std::string&) override { return Err("starting programs needs Windows"); }
    Status ShellOpen(const std::string&) override { return Err("starting programs needs Windows"); }
    bool RevealRunningApp(const std::string& path) override { return launch::RevealRunningApp(path); }
};

}  // namespace

LaunchPlatform& SystemLaunchPlatform() {
    static NoLaunchPlatform platform;
    return platform;
}

}  // namespace pinnacove::launch
