// Starting targets on Windows: Explorer by full path with CreateProcessW, everything else
// through the shell's default verb (ShellExecuteExW) on a thread of its own in a
// single-threaded apartment, since the shell may hand the launch to COM handlers. A file with
// no associated program is offered to the "open with" chooser (SHOpenWithDialog).
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <thread>

#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "shell_integration/launch/launch_target.h"
#include "shell_integration/launch/reveal.h"

namespace pinnacove::launch {

static_assert(kNoAssociationError == ERROR_NO_ASSOCIATION && kCancelledError == ERROR_CANCELLED);

namespace {

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"C:\\Windows";
    return std::wstring(buffer, length);
}

// ERROR_SUCCESS, or why the shell could not open the file with its default verb.
DWORD ShellExecuteDefault(const std::wstring& file) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The shell's own error boxes stay away; the launcher reports the failure itself.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&info) != FALSE;
    const DWORD error = opened ? ERROR_SUCCESS : GetLastError();
    // Without SEE_MASK_NOCLOSEPROCESS there is no process handle; close one if it came.
    if (info.hProcess) CloseHandle(info.hProcess);
    if (opened) return ERROR_SUCCESS;
    // Some shells (Wine's) tell a missing association only by the old result code.
    const auto code = reinterpret_cast<INT_PTR>(info.hInstApp);
    if (code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE) return ERROR_NO_ASSOCIATION;
    return error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND;
}

// Windows' "open with" chooser for the file, which opens it with the program the user picks.
DWORD ChooseProgramFor(const std::wstring& file) {
    OPENASINFO info{};
    info.pcszFile = file.c_str();
    info.oaifInFlags = OAIF_ALLOW_REGISTRATION | OAIF_EXEC;
    const HRESULT result = SHOpenWithDialog(nullptr, &info);
    if (SUCCEEDED(result)) return ERROR_SUCCESS;
    return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<DWORD>(result);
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
            return Err(win32::SystemErrorText(GetLastError(), WideToUtf8(program)));
        // The launcher neither waits for Explorer nor reads its exit code.
        win32::UniqueHandle processHandle(process.hProcess);
        win32::UniqueHandle threadHandle(process.hThread);
        return {};
    }

    Status ShellOpen(const std::string& path) override {
        const std::wstring file = Utf8ToWide(path);
        std::uint32_t error = 0;
        std::thread worker([&] {
            const win32::ScopedComInit apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            error = OpenThroughShell([&file] { return ShellExecuteDefault(file); },
                                     [&file] { return ChooseProgramFor(file); });
        });
        worker.join();
        if (error != ERROR_SUCCESS) return Err(win32::SystemErrorText(error, path));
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
