// The hands of scripts/bench-activation inside the Wine session: presses and releases
// Ctrl+Space through SendInput and times how long the launchpad window takes to become
// visible and the foreground window after the release. One command a line on standard
// input, one JSON line on standard output for each:
//
//   press     Ctrl, then Space, pressed        {"pressed":true}
//   release   Space, then Ctrl, let go; then   {"releasedAtMs":<Unix time, ms>,"mappedMs":<ms>,
//             waits up to 3 s for the window    "visibleMs":<ms>} or {"releasedAtMs":...,"lost":"<why>"}
//
// mappedMs is the first poll that found the window visible, visibleMs the first that found
// it visible and the foreground window.
//   quit      ends the program
//
// The release instant is wall-clock time (GetSystemTimePreciseAsFileTime), so that the
// caller can set it against a browser page's performance.timeOrigin + performance.now().
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr wchar_t kWindowClass[] = L"PinnacoveWindow";
constexpr wchar_t kLaunchpadTitle[] = L"Pinnacove";
constexpr double kWaitLimitMs = 3000;

double NowMs(LARGE_INTEGER frequency) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double UnixTimeMs() {
    FILETIME file;
    GetSystemTimePreciseAsFileTime(&file);
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    constexpr unsigned long long kUnixEpochTicks = 116444736000000000ULL;  // 1601 -> 1970 in 100 ns
    return static_cast<double>(ticks.QuadPart - kUnixEpochTicks) / 10000.0;
}

bool SendKeys(const WORD (&keys)[2], bool up) {
    INPUT inputs[2]{};
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC));
        inputs[i].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    }
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

HWND Launchpad(HWND window) {
    return window && IsWindow(window) ? window : FindWindowW(kWindowClass, kLaunchpadTitle);
}

void Release(LARGE_INTEGER frequency) {
    HWND window = FindWindowW(kWindowClass, kLaunchpadTitle);
    if (window && IsWindowVisible(window)) {
        std::printf("{\"lost\":\"the launchpad was visible before the release\"}\n");
        return;
    }
    const double releasedAt = UnixTimeMs();
    const double start = NowMs(frequency);
    if (!SendKeys({VK_SPACE, VK_CONTROL}, true)) {
        std::printf("{\"releasedAtMs\":%.3f,\"lost\":\"SendInput refused the keys\"}\n", releasedAt);
        return;
    }
    double mappedMs = -1;  // visible, whether or not in the foreground yet
    // Polled every millisecond or so: each check is a few round trips to the Wine server,
    // which a tighter loop would take away from the program being measured.
    for (;;) {
        const double elapsed = NowMs(frequency) - start;
        window = Launchpad(window);
        const bool visible = window && IsWindowVisible(window);
        if (visible && mappedMs < 0) mappedMs = elapsed;
        if (visible && GetForegroundWindow() == window) {
            std::printf("{\"releasedAtMs\":%.3f,\"mappedMs\":%.3f,\"visibleMs\":%.3f}\n", releasedAt, mappedMs,
                        elapsed);
            return;
        }
        if (elapsed > kWaitLimitMs) {
            std::printf("{\"releasedAtMs\":%.3f,\"lost\":\"not visible and in the foreground within 3 s\"}\n",
                        releasedAt);
            return;
        }
        Sleep(1);
    }
}

}  // namespace

int wmain() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "press", 5) == 0) {
            std::printf(SendKeys({VK_CONTROL, VK_SPACE}, false) ? "{\"pressed\":true}\n"
                                                                : "{\"lost\":\"SendInput refused the keys\"}\n");
        } else if (std::strncmp(line, "release", 7) == 0) {
            Release(frequency);
        } else if (std::strncmp(line, "quit", 4) == 0) {
            return 0;
        } else {
            std::printf("{\"lost\":\"unknown command\"}\n");
        }
    }
    return 0;
}
