// Not a test: the cost of one window search, which the reveal repeats every 10 to 20 ms while
// it waits. Starts 20 helper processes with 10 windows each and prints the median of 200
// searches for the helper's executable. Run under Wine from the build folder.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/text_encoding.h"
#include "shell_integration/launch/running_app.h"

using namespace pinnacove;

int main() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    const std::filesystem::path helper =
        std::filesystem::path(std::wstring(buffer, length)).parent_path() / L"launch_reveal_helper.exe";
    std::vector<HANDLE> processes;
    for (int i = 0; i < 20; ++i) {
        std::wstring line = L"\"" + helper.wstring() + L"\" --windows 10";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 1;
        CloseHandle(process.hThread);
        processes.push_back(process.hProcess);
    }
    const std::string key = launch::NormalizeExePath(WideToUtf8(helper.wstring()));
    int windows = 0;
    for (int tries = 0; tries < 500 && windows < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        windows = 0;
        for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"PinnacoveRevealHelper", nullptr));) ++windows;
    }
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto found = launch::FindAppWindows(launch::SystemWindows(), key, false);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!found) std::printf("no window found\n");
    }
    std::sort(samples.begin(), samples.end());
    std::printf("find_app_windows over %d helper windows of 20 processes: median %.3f ms, p90 %.3f ms\n", windows,
                samples[100], samples[180]);
    for (HANDLE process : processes) {
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
    return 0;
}
