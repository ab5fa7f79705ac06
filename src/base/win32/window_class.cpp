#include "base/win32/window_class.h"

namespace pinnacove::win32 {

bool EnsureWindowClass(const wchar_t* className, WNDPROC procedure, UINT style) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace pinnacove::win32
