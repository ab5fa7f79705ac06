#pragma once
// The "shell" plug-in. Pages hold grants for its `open` and `execute`, but page input must
// never start programs, so both are refused with kRunProgramsRefused; the program's icons
// are launched through its own launch command instead. Its other commands (spawn, kill,
// stdin_write) are not granted and not served. Holds nothing; runs on the main thread.
#include "framework/plugin.h"

namespace pinnacove::framework {

inline constexpr char kRunProgramsRefused[] = "Running programs from pages is not allowed";

class ShellPlugin final : public Plugin {
public:
    std::string_view Name() const override { return "shell"; }
    bool HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest& request,
                       Responder& responder) override;
};

}  // namespace pinnacove::framework
