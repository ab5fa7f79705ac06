#pragma once
// WebView2WebViewFactory: each window's page in an embedded Edge WebView2 browser, a child of the
// window. The page is the loopback web view's own, at the same address, with the same server,
// secret and command socket: a LoopbackPageLink keeps the page's notices and window events, and
// the browser navigates, runs the init scripts (top frame only) and scripts, and reports the page
// loads. The environment (one per process, one user data folder) and each window's controller
// are created asynchronously; calls made before a controller exists wait and run in their order
// once it does. When the browser cannot be had, a window's view becomes the loopback web view and
// `unavailable` hears the reason, once per factory. Main thread only. Windows only.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/window/loopback_web_view.h"
#include "framework/window/web_view.h"
#include "framework/window/webview2_loader.h"

namespace pinnacove::framework {

class WebView2WebViewFactory final : public WebViewFactory {
public:
    WebView2WebViewFactory(WebView2Loader loader, std::filesystem::path userDataFolder,
                           std::unique_ptr<LoopbackWebViewFactory> pages,
                           std::function<void(const std::string& reason)> unavailable);
    ~WebView2WebViewFactory() override;
    WebView2WebViewFactory(const WebView2WebViewFactory&) = delete;
    WebView2WebViewFactory& operator=(const WebView2WebViewFactory&) = delete;

    Result<std::unique_ptr<WebView>> Create(const std::string& label, void* nativeParent,
                                            const WebViewOptions& options) override;

    struct Environment;

private:
    std::shared_ptr<Environment> m_environment;
    std::unique_ptr<LoopbackWebViewFactory> m_pages;
};

// `script` made to run only in the top frame (WebView2 runs document-created scripts in every
// frame) and in the global scope, as the loopback page module runs it.
std::string TopFrameScript(std::string_view script);

}  // namespace pinnacove::framework
