#pragma once
// DPI look-ups that fall back gracefully on systems without the per-monitor functions:
// each one is found at run time (user32 and shcore), never linked, so the program still
// starts where a function is missing and then treats everything as 96 DPI (scale 1).
#include <windows.h>

namespace pinnacove::framework::dpi {

inline constexpr UINT kDefaultDpi = 96;

inline double ScaleOfDpi(UINT dpi) {
    return dpi == 0 ? 1.0 : static_cast<double>(dpi) / kDefaultDpi;
}

UINT DpiOfWindow(HWND window);
UINT DpiOfMonitor(HMONITOR monitor);
// Outer rectangle for the client rectangle `rect` of a window with these styles.
void AdjustRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);
int SystemMetricForDpi(int index, UINT dpi);
// Makes the windows that the calling thread creates from now on per-monitor DPI aware, so
// that they report physical pixels and hear WM_DPICHANGED. Returns false where unsupported.
bool UsePerMonitorDpiOnThisThread();

}  // namespace pinnacove::framework::dpi
