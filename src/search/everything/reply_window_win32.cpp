#include "search/everything/reply_window_win32.h"

#include <atomic>
#include <memory>

#include "base/win32/system_error.h"
#include "search/everything/ipc_system.h"
#include "search/everything/reply_state.h"
#include "search/everything/sdk_library.h"

namespace pinnacove::search {

namespace {

std::atomic<bool> g_classRegistered{false};

Result<HMODULE> ProgramModule() {
    HMODULE module = GetModuleHandleW(nullptr);
    if (module == nullptr) return Err("GetModuleHandleW failed: " + win32::SystemErrorText(GetLastError()));
    return module;
}

// The Win32 side of the worker: its thread's message pump and its reply window.
class Win32IpcPlatform : public IpcWorkerPlatform {
public:
    Result<EverythingSdkApi> LoadSdk(const std::string& libraryPath) override { return LoadEverythingSdk(libraryPath); }
    Result<SdkWindow> CreateReplyWindow() override {
        auto window = CreateEverythingReplyWindow();
        if (!window) return std::move(window).takeError();
        return static_cast<SdkWindow>(*window);
    }
    void DestroyReplyWindow(SdkWindow window) override { DestroyWindow(static_cast<HWND>(window)); }
    bool PumpMessages() override {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return false;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return true;
    }
};

}  // namespace

const wchar_t* EverythingReplyClassName() {
    return L"PinnacoveEverythingSdkReplyWindow";
}

Result<void> RegisterEverythingReplyClass() {
    if (g_classRegistered.load()) return {};
    auto module = ProgramModule();
    if (!module) return std::move(module).takeError();
    WNDCLASSW wc{};
    wc.lpfnWndProc = EverythingReplyWndProc;
    wc.hInstance = *module;
    wc.lpszClassName = EverythingReplyClassName();
    if (RegisterClassW(&wc) == 0) {
        const DWORD code = GetLastError();
        if (code != ERROR_CLASS_ALREADY_EXISTS) return Err("RegisterClassW failed with code " + std::to_string(code));
    }
    g_classRegistered.store(true);
    return {};
}

Result<HWND> CreateEverythingReplyWindow() {
    if (auto registered = RegisterEverythingReplyClass(); !registered) return std::move(registered).takeError();
    auto module = ProgramModule();
    if (!module) return std::move(module).takeError();
    HWND window = CreateWindowExW(0, EverythingReplyClassName(), EverythingReplyClassName(), 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, *module, nullptr);
    if (window == nullptr) return Err("CreateWindowExW failed: " + win32::SystemErrorText(GetLastError()));
    // An elevated launcher would otherwise never see a reply: the engine usually runs at the
    // user's normal integrity level, and WM_COPYDATA from a lower level is filtered out. A
    // failure changes nothing for a launcher that is not elevated, so it does not stop the worker.
    ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    return window;
}

LRESULT CALLBACK EverythingReplyWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA &&
        TakeReplyMessage(static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam))) {
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::shared_ptr<IpcWorkerPlatform> SystemIpcPlatform() {
    return std::make_shared<Win32IpcPlatform>();
}

}  // namespace pinnacove::search
