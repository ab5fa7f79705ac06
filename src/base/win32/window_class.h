#pragma once
// Window classes of this module. Windows only.
#include <windows.h>

namespace pinnacove::win32 {

// Registers a window class of this module once; a class that already exists counts as done.
bool EnsureWindowClass(const wchar_t* className, WNDPROC procedure, UINT style = 0);

}  // namespace pinnacove::win32
