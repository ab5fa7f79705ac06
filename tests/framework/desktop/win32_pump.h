#pragma once
// Test helpers for code that talks to windows of the calling thread: pump its messages until
// a condition holds or a time-out passes (waiting on the queue, never sleeping blindly), and
// synthesise key presses.
#include <windows.h>

#include <chrono>
#include <functional>
#include <initializer_list>

namespace pinnacove::testing {

// Dispatches the thread's messages until `done()` holds (true) or `timeout` passes (false).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Timers and input arrive as messages, so this wakes for everything that can change `done`.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// Runs the queue for `span`, for checks that something does NOT happen within it.
inline void PumpFor(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
}

inline bool SendKeys(std::initializer_list<WORD> keys, bool up) {
    for (const WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        if (SendInput(1, &input, sizeof(input)) != 1) return false;
    }
    return true;
}

}  // namespace pinnacove::testing
