#pragma once
// The message-only window the engine's replies arrive at, on the IPC worker's thread. Windows only.
#include <windows.h>

#include <string>

#include "base/result.h"

namespace pinnacove::search {

// "PinnacoveEverythingSdkReplyWindow", the class name and the title.
const wchar_t* EverythingReplyClassName();

Result<void> RegisterEverythingReplyClass();
Result<HWND> CreateEverythingReplyWindow();
LRESULT CALLBACK EverythingReplyWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace pinnacove::search
