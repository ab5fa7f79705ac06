// Starting targets on Windows: Explorer by full path with CreateProcessW, everything else
// through the shell's default verb (ShellExecuteExW) on a thread of its own in a
// single-threaded apartment, since the shell may hand the launch to COM handlers.
#include <windows.h>

#include <shellapi.h>

#include <thread>

#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "shell_integration/launch/launch_target.h"
#include "shell_integration/launch/reveal.h"

namespace pinnacove::launch {

namespace {

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"C:\\Windows";
    return std::wstring(buffer, length);
}

class Win32LaunchPlatform final : public LaunchPlatform {
public:
    Status StartExplorer(const std::string& argument) override {
        // By full path: a bare "explorer.exe" is also looked up in the launcher's and the
        // current folder.
        const std::wstring program = WindowsFolder() + L"\\explorer.exe";
        std::wstring line =
            Utf8ToWide(QuoteCommandLineArgument(WideToUtf8(program)) + " " + QuoteCommandLineArgument(argument));
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &process))
            return Err(win32::SystemErrorText(GetLastError()));
        // The launcher neither waits for Explorer nor reads its exit code.
        win32::UniqueHandle processHandle(process.hProcess);
        win32::UniqueHandle threadHandle(process.hThread);
        return {};
    }

    Status ShellOpen(const std::string& path) override {
        const std::wstring file = Utf8ToWide(path);
        DWORD error = 0;
        bool opened = false;
        std::thread worker([&] {
            const win32::ScopedComInit apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
            info.lpFile = file.c_str();
            info.nShow = SW_SHOWNORMAL;
            opened = ShellExecuteExW(&info) != FALSE;
            if (!opened) error = GetLastError();
            // Without SEE_MASK_NOCLOSEPROCESS there is no process handle; close one if it came.
            if (info.hProcess) CloseHandle(info.hProcess);
        });
        worker.join();
        if (!opened) return Err(win32::SystemErrorText(error ? error : ERROR_FILE_NOT_FOUND));
        return {};
    }

    bool RevealRunningApp(const std::string& path) override { return launch::RevealRunningApp(path); }
};

}  // namespace

LaunchPlatform& SystemLaunchPlatform() {
    static Win32LaunchPlatform platform;
    return platform;
}

}  // namespace pinnacove::launch
