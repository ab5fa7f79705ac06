#include "main/console_exit.h"

#include <cstdio>
#include <mutex>
#include <optional>

#ifdef _WIN32
#include <windows.h>

#include "base/paths.h"
#endif

namespace pinnacove::program {
namespace {

constexpr std::uint32_t kCtrlC = 0, kCtrlBreak = 1, kClose = 2, kShutdown = 6;

// How long a console close may wait for the orderly exit: the system ends the process as
// soon as the handler returns (and after about 5 s in any case).
constexpr unsigned kCloseWaitMs = 3000;

std::once_flag g_storeOnce;
std::optional<framework::AppHandle> g_storedHandle;  // written once, before registration
ConsoleExitGate g_gate;

}  // namespace

bool ConsoleExitGate::Handle(std::uint32_t controlType, const std::function<void()>& requestExit) {
    if (controlType != kCtrlC && controlType != kCtrlBreak && controlType != kClose && controlType != kShutdown) {
        return false;
    }
    if (m_exitRequested.exchange(true)) return true;
    if (!requestExit) {
        m_exitRequested.store(false);
        return false;
    }
    requestExit();
    return true;
}

#ifdef _WIN32
namespace {

BOOL WINAPI ConsoleCtrlHandler(DWORD controlType) {
    std::function<void()> requestExit;
    if (g_storedHandle) {
        requestExit = [] { g_storedHandle->Exit(0); };
    }
    const bool handled = g_gate.Handle(controlType, requestExit);
    if (handled && (controlType == kClose || controlType == kShutdown) && requestExit) {
        // Give the main thread time to run the exit steps before the system ends us.
        Sleep(kCloseWaitMs);
    }
    return handled ? TRUE : FALSE;
}

}  // namespace
#endif

void InstallConsoleExitHandler(const framework::AppHandle& app) {
    std::call_once(g_storeOnce, [&] { g_storedHandle.emplace(app); });
#ifdef _WIN32
    if (!SetConsoleCtrlHandler(&ConsoleCtrlHandler, TRUE)) {
        const std::string cause = ErrorText(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        std::fprintf(stderr, "Warning: Failed to install Windows console exit handler: %s\n", cause.c_str());
    }
#endif
}

}  // namespace pinnacove::program
