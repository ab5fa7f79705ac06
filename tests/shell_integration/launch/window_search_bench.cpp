// Not a test: the cost of one window search, which the reveal repeats every 10 to 20 ms while
// it waits. Starts 20 helper processes of different executables with 10 windows each and
// prints the median of 200 searches for one of them, and where the time goes. Run under Wine
// from the build folder.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "base/text_encoding.h"
#include "shell_integration/launch/running_app.h"

using namespace pinnacove;

namespace {

// Adds up the time spent in each kind of system call of the search.
class TimedWindows final : public launch::WindowSystem {
public:
    explicit TimedWindows(launch::WindowSystem& inner) : m(inner) {}
    template <class F>
    auto Time(int slot, F f) {
        const auto start = std::chrono::steady_clock::now();
        auto value = f();
        spent[slot] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return value;
    }
    void EnumTopLevelWindows(const std::function<void(launch::WindowHandle)>& visit) override {
        Time(10, [&] {
            m.EnumTopLevelWindows(visit);
            return 0;
        });
    }
    std::vector<launch::WindowHandle> TopLevelWindowOrder() override {
        return Time(11, [&] { return m.TopLevelWindowOrder(); });
    }
    std::optional<std::vector<launch::ProcessThreads>> ListProcesses() override {
        return Time(12, [&] { return m.ListProcesses(); });
    }
    std::vector<launch::WindowHandle> ThreadWindows(std::uint32_t id) override {
        return Time(13, [&] { return m.ThreadWindows(id); });
    }
    launch::WindowHandle NextMessageOnlyWindow(launch::WindowHandle after) override {
        return Time(0, [&] { return m.NextMessageOnlyWindow(after); });
    }
    std::uint32_t ProcessId(launch::WindowHandle w) override {
        return Time(1, [&] { return m.ProcessId(w); });
    }
    std::optional<std::string> ProcessImagePath(std::uint32_t id) override {
        return Time(2, [&] { return m.ProcessImagePath(id); });
    }
    int TitleLength(launch::WindowHandle w) override {
        return Time(3, [&] { return m.TitleLength(w); });
    }
    bool HasOwner(launch::WindowHandle w) override {
        return Time(4, [&] { return m.HasOwner(w); });
    }
    std::uint32_t Style(launch::WindowHandle w) override {
        return Time(5, [&] { return m.Style(w); });
    }
    std::uint32_t ExtendedStyle(launch::WindowHandle w) override {
        return Time(5, [&] { return m.ExtendedStyle(w); });
    }
    std::optional<launch::ScreenRect> NormalRect(launch::WindowHandle w) override {
        return Time(6, [&] { return m.NormalRect(w); });
    }
    std::string ClassName(launch::WindowHandle w) override {
        return Time(7, [&] { return m.ClassName(w); });
    }
    bool IsVisible(launch::WindowHandle w) override {
        return Time(8, [&] { return m.IsVisible(w); });
    }
    bool IsMinimized(launch::WindowHandle w) override {
        return Time(8, [&] { return m.IsMinimized(w); });
    }
    std::optional<launch::ScreenRect> IconRect(launch::WindowHandle h, std::uint32_t id) override {
        return Time(9, [&] { return m.IconRect(h, id); });
    }
    double spent[14] = {};

private:
    launch::WindowSystem& m;
};

}  // namespace

int main() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    const std::filesystem::path helper =
        std::filesystem::path(std::wstring(buffer, length)).parent_path() / L"launch_reveal_helper.exe";
    // 20 processes of 20 different executables (copies of the helper); the search looks for
    // the first, so as on a real desktop most windows belong to other programs.
    std::vector<HANDLE> processes;
    std::vector<std::filesystem::path> copies;
    for (int i = 0; i < 20; ++i) {
        const std::filesystem::path copy = helper.parent_path() / (L"bench-helper-" + std::to_wstring(i) + L".exe");
        CopyFileW(helper.wstring().c_str(), copy.wstring().c_str(), FALSE);
        copies.push_back(copy);
        std::wstring line = L"\"" + copy.wstring() + L"\" --windows 10";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 1;
        CloseHandle(process.hThread);
        processes.push_back(process.hProcess);
    }
    const std::string key = launch::NormalizeExePath(WideToUtf8(copies[0].wstring()));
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
    TimedWindows timed(launch::SystemWindows());
    for (int i = 0; i < 20; ++i) (void)launch::FindAppWindows(timed, key, false);
    const char* names[] = {"message-only", "process id",   "image path",   "title",          "owner",
                           "styles",       "placement",    "class",        "visible/iconic", "icon rect",
                           "EnumWindows",  "window order", "process list", "thread windows"};
    // EnumWindows includes the time of the calls made from its callback.
    for (int i = 0; i < 14; ++i) std::printf("  %s: %.3f ms per search\n", names[i], timed.spent[i] / 20);
    std::sort(samples.begin(), samples.end());
    std::printf("find_app_windows over %d helper windows of 20 processes: median %.3f ms, p90 %.3f ms\n", windows,
                samples[100], samples[180]);
    for (HANDLE process : processes) {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    for (const std::filesystem::path& copy : copies) DeleteFileW(copy.wstring().c_str());
    return 0;
}
