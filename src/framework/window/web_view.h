#pragma once
// The web view seam: the page shown in one window. Two factories stand behind it: the loopback
// web view (a page served on 127.0.0.1 and opened by an outside browser) and the embedded
// WebView2 browser (webview2_web_view.h), created with the window's native handle as its
// parent, which shows the same page at the same address. Every call runs on the main thread.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/window/window_types.h"

namespace pinnacove::framework {

class WebView {
public:
    virtual ~WebView() = default;

    // Loads the program's own page with `query` ("page=settings&tab=ai"); never another site.
    virtual Status Navigate(std::string_view query) = 0;
    // The address of the current page; empty before the first Navigate.
    virtual std::string Address() const = 0;
    // Runs `script` in the page's top frame. A script given before the page is there waits
    // for it and runs right after the init scripts.
    virtual Status Eval(std::string script) = 0;
    // Runs at the start of every later page load, in the top frame only, in the order added.
    virtual void AddInitScript(std::string script) = 0;
    // True between the page's start notice and its unload (or the next Navigate).
    virtual bool IsPageConnected() const = 0;
    // True while the page has asked to handle close requests itself: a close request is then
    // handed to the page, which destroys the window when it agrees.
    virtual bool HandlesCloseRequests() const = 0;
    // Tells the page about its window ("focus-changed", "resized", ...). Dropped while no
    // page is connected: a page that loads later reads the state it needs.
    virtual void SendWindowEvent(std::string_view name, const nlohmann::json& payload) = 0;
    // The hosting window's client area changed. An embedded browser follows it; the loopback
    // page lives in the outside browser's own window and has nothing to follow.
    virtual void HostResized(PhysicalSize innerSize) = 0;
    virtual void SetPageLoadHandler(std::function<void(const PageLoadEvent&)> handler) = 0;

    // The hosting window moved (an embedded browser places its pop-ups from it).
    virtual void HostMoved() {}
    // The hosting window was hidden or minimised (false), or shown or restored (true).
    virtual void HostVisibilityChanged(bool /*visible*/) {}
    // The hosting window got the keyboard focus: an embedded browser takes it into the page.
    virtual void FocusContent() {}
    // Called once the web view's own child windows exist (an embedded browser makes them when it
    // has started); never for a web view without any.
    virtual void SetContentWindowsHandler(std::function<void()> /*handler*/) {}
    // The hosting window is about to be destroyed: let go of everything tied to it. Later calls
    // change nothing native.
    virtual void Close() {}
};

class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    // `nativeParent` is the window that shows the page (an HWND on Windows).
    virtual Result<std::unique_ptr<WebView>> Create(const std::string& label, void* nativeParent,
                                                    const WebViewOptions& options) = 0;
};

}  // namespace pinnacove::framework
