#pragma once
// A plug-in: a named service registered with the application builder, in a fixed order.
// Pages reach its commands as "plugin:<name>|<command>", after the permission check. The
// application initialises plug-ins in registration order before the setup hook runs and
// tells them about loop events in the same order.
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/invoke.h"

namespace pinnacove::framework {

class AppHandle;

enum class RunEventKind {
    Ready,          // the loop is running; the setup hook has just run
    ExitRequested,  // Exit(code) was called; the loop is about to end
    Exit,           // the loop has ended; clean-up follows
};

struct RunEvent {
    RunEventKind kind;
    int exitCode = 0;
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string_view Name() const = 0;

    // Runs on the main thread before the loop starts. A failure stops the build. A plug-in
    // may also end the process here (single instance: a second start exits before any
    // window exists).
    virtual Status Initialize(const AppHandle&) { return {}; }

    // Handles "plugin:<name>|<command>"; returns false for a command it does not have.
    // Runs on the main thread; may answer later from any thread.
    virtual bool HandleCommand(const AppHandle&, std::string_view /*command*/, InvokeRequest&, Responder&) {
        return false;
    }

    // Sees every loop event, on the main thread.
    virtual void OnRunEvent(const AppHandle&, const RunEvent&) {}
};

}  // namespace pinnacove::framework
