#pragma once
// Console exit: Ctrl+C, Ctrl+Break, closing the console and system shutdown end the
// program through the same orderly exit as the tray's quit item. The system calls the
// handler on a thread of its own; it only swaps a flag, reads the stored handle and posts
// the exit request.
#include <cstdint>
#include <functional>

#include "framework/app.h"

namespace pinnacove::program {

// The decision part of the handler, separate from the process-wide slot so tests can run
// it. `requestExit` is empty while no handle is stored.
class ConsoleExitGate {
public:
    // True when the control type was handled.
    bool Handle(std::uint32_t controlType, const std::function<void()>& requestExit);

private:
    std::atomic<bool> m_exitRequested{false};
};

// Stores the handle (first store wins) and registers the handler with the system; a
// refusal is printed as a warning.
void InstallConsoleExitHandler(const framework::AppHandle& app);

}  // namespace pinnacove::program
