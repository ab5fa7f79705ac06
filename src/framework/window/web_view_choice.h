#pragma once
// Which web view the windows get: the embedded WebView2 browser when its loader and a runtime
// are there, otherwise the loopback web view (always under Wine, which has no runtime), with
// one warning line "Warning: Failed to create the embedded web view: <reason>".
// PINNACOVE_WEB_VIEW=loopback asks for the loopback web view (tools and benchmarks that open the
// pages in an outside browser). Windows only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "framework/window/loopback_web_view.h"
#include "framework/window/web_view.h"

#ifdef PINNACOVE_HAS_WEBVIEW2
#include "framework/window/webview2_loader.h"
#endif

namespace pinnacove::framework {

class AppHandle;

inline constexpr char kWebViewVariable[] = "PINNACOVE_WEB_VIEW";

#ifdef PINNACOVE_HAS_WEBVIEW2
struct WebViewChoice {
    bool forceLoopback = false;
    std::function<Result<WebView2Loader>()> loadLoader;
    std::function<Result<std::filesystem::path>()> userDataFolder;
    // The user is told (once) that the runtime is needed: it is missing or would not start.
    std::function<void(const std::string& reason)> tellUser;
};

std::unique_ptr<WebViewFactory> ChooseWebViewFactory(std::unique_ptr<LoopbackWebViewFactory> pages,
                                                     WebViewChoice choice);
#endif

// The choice for this process: the loader beside the program, the user data folder under the
// local data folder, the variable, and a message box on Windows (never under Wine).
std::unique_ptr<WebViewFactory> ChooseProcessWebViewFactory(const AppHandle& app,
                                                            std::unique_ptr<LoopbackWebViewFactory> pages);

}  // namespace pinnacove::framework
