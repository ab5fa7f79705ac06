#pragma once
// The Win32 window manager: real top-level windows on the main thread, each with a web view
// from the given factory. Made on the main thread (the thread that runs `loop`); Shutdown()
// there destroys the windows before the loop's thread goes away.
#include <windows.h>

#include <memory>
#include <string>

#include "framework/main_loop.h"
#include "framework/window/web_view.h"
#include "framework/window/window_manager.h"

namespace pinnacove::framework {

std::shared_ptr<WindowManager> CreateWin32WindowManager(MainLoop& loop, std::unique_ptr<WebViewFactory> webViews);

// The window's HWND, for a Win32 call made now on the main thread; never keep it.
Result<HWND> WindowHandle(WindowManager& windows, const std::string& label);

}  // namespace pinnacove::framework
