/*
 * Answers DPI questions through functions that only newer Windows versions export, looked up by
 * name so that the program still starts without them. The addresses are resolved together on first
 * use and kept in one table, where null means that the function is missing. The queries try their
 * entry first and then fall back to the screen's DPI or to the older call that takes none.
 */
#include "framework/window/win32_dpi.h"

#include "base/win32/handles.h"

namespace pinnacove::framework::dpi {
namespace {

template <class Function>
Function Find(const wchar_t* module, const char* name) {
    // A module loaded here stays loaded for the life of the process: the cached function
    // pointers point into it.
    HMODULE handle = GetModuleHandleW(module);
    // Restricted to System32, so a file of the same name beside the program is not picked up.
    if (!handle) handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle) return nullptr;
    // Through a generic function pointer: a direct cast between function types warns.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SetThreadDpiAwarenessContextFn = HANDLE(WINAPI*)(HANDLE);

struct DpiFunctions {
    GetDpiForWindowFn getDpiForWindow = Find<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    GetDpiForMonitorFn getDpiForMonitor = Find<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    AdjustWindowRectExForDpiFn adjustWindowRectExForDpi =
        Find<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    GetSystemMetricsForDpiFn getSystemMetricsForDpi =
        Find<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
    SetThreadDpiAwarenessContextFn setThreadDpiAwarenessContext =
        Find<SetThreadDpiAwarenessContextFn>(L"user32.dll", "SetThreadDpiAwarenessContext");
};

const DpiFunctions& Functions() {
    // Filled in on the first call, once even if several threads arrive together, and constant
    // afterwards.
    static const DpiFunctions functions;
    return functions;
}

// The horizontal value stands for both axes. Without a screen context, or with a figure that is
// not positive, the answer is kDefaultDpi, so callers never get 0.
UINT ScreenDpi() {
    const win32::UniqueScreenDc screen{GetDC(nullptr)};
    if (!screen) return kDefaultDpi;
    const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSX);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

}  // namespace

UINT DpiOfWindow(HWND window) {
    if (const auto fn = Functions().getDpiForWindow) {
        // GetDpiForWindow answers 0 for an invalid window, which leads to the screen's DPI.
        if (const UINT dpi = fn(window); dpi != 0) return dpi;
    }
    return ScreenDpi();
}

UINT DpiOfMonitor(HMONITOR monitor) {
    if (const auto fn = Functions().getDpiForMonitor) {
        UINT x = 0;
        UINT y = 0;
        constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
        if (SUCCEEDED(fn(monitor, kEffectiveDpi, &x, &y)) && x != 0) return x;
    }
    return ScreenDpi();
}

// Grows a client rectangle in place to the size of its window, for windows without a menu. If the
// newer call is missing or fails, the older one does the work and `dpi` has no effect.
void AdjustRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    if (const auto fn = Functions().adjustWindowRectExForDpi; fn && fn(&rect, style, FALSE, exStyle, dpi)) return;
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

// Without the newer function the metric is not scaled to `dpi`.
int SystemMetricForDpi(int index, UINT dpi) {
    if (const auto fn = Functions().getSystemMetricsForDpi) return fn(index, dpi);
    return GetSystemMetrics(index);
}

bool UsePerMonitorDpiOnThisThread() {
    // The call returns the thread's previous context, or null on failure, so a non-null answer
    // means that the switch was made. The previous context is not kept, so callers cannot restore
    // it from here.
    const auto fn = Functions().setThreadDpiAwarenessContext;
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    return fn && fn(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) != nullptr;
}

}  // namespace pinnacove::framework::dpi
