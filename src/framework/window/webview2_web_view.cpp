/*
 * Takes each window through a chain of asynchronous steps: the shared environment, then a
 * controller, then the web view inside it. Calls made meanwhile gather in a queue that is drained
 * once the stage is Ready, and scripts wait a second time until a page has loaded. A failure
 * during the chain hands the window over to its page link and an outside browser. The browser's
 * callbacks hold weak pointers, so a window can be closed or destroyed at any point of the chain.
 */
#include "framework/window/webview2_web_view.h"

#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "framework/window/webview2_callback.h"

namespace pinnacove::framework {

using webview2::MakeHandler;
using win32::ComPtr;

namespace {

void Warn(const std::string& line) {
    std::fprintf(stderr, "Warning: %s\n", line.c_str());
    std::fflush(stderr);
}

// Takes over a reference the browser handed in as an argument (the argument stays the caller's).
template <class Interface>
ComPtr<Interface> Borrowed(Interface* object) {
    ComPtr<Interface> owned;
    if (object) {
        // The added reference balances the release made when the returned pointer goes; without it
        // the browser's object would be released once too often.
        object->AddRef();
        *owned.OutTyped() = object;
    }
    return owned;
}

// Converts a string the browser allocated to UTF-8 and frees it. A null text gives an empty
// string.
std::string TakeText(LPWSTR text) {
    const win32::UniqueCoTaskMem<LPWSTR> owned(text);
    return text ? WideToUtf8(text) : std::string();
}

}  // namespace

// The script travels as a JSON string literal, so its quotes and line breaks cannot end the
// wrapper early: `a="b"` is passed on as `"a=\"b\""`. Calling eval as `(0,eval)` makes it
// indirect, which runs the code in the global scope and not inside the wrapper function. Bytes
// that are not valid UTF-8 are replaced, where the default error handler of the JSON library would
// throw.
std::string TopFrameScript(std::string_view script) {
    const std::string literal =
        nlohmann::json(std::string(script)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "(function(){if(window!==window.top)return;(0,eval)(" + literal + ");})();";
}

// The browser environment shared by every window: created on the first request, then handed to
// every later one; a failure is kept and handed out the same way.
struct WebView2WebViewFactory::Environment : std::enable_shared_from_this<Environment> {
    using Ready = std::function<void(ICoreWebView2Environment* environment, const std::string& failure)>;

    WebView2Loader loader;
    std::filesystem::path userDataFolder;
    std::function<void(const std::string&)> unavailable;
    // At most one of `environment` and `failure` is set. Both are unset until Finish has run, and
    // neither changes after that.
    ComPtr<ICoreWebView2Environment> environment;
    std::optional<std::string> failure;
    // Stays true after the first request, so the creation is never started a second time.
    bool starting = false;
    bool reported = false;
    std::vector<Ready> waiting;

    // Answers within the call when the outcome is known; otherwise the request joins the list and
    // only the first one starts the creation. `ready` is stored before that start, so a start that
    // fails at once still reaches it through Finish.
    void Request(Ready ready) {
        if (environment) return ready(environment.Get(), {});
        if (failure) return ready(nullptr, *failure);
        waiting.push_back(std::move(ready));
        if (starting) return;
        starting = true;
        // A folder that cannot be made is no error here; the outcome of the creation itself
        // decides.
        std::error_code ignored;
        std::filesystem::create_directories(userDataFolder, ignored);
        std::weak_ptr<Environment> weak = weak_from_this();
        auto completed = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [weak](HRESULT result, ICoreWebView2Environment* created) -> HRESULT {
                if (auto self = weak.lock()) self->Finish(result, created);
                return S_OK;
            });
        const HRESULT result = loader.createEnvironment(userDataFolder.wstring(), completed.Get());
        // A failure returned by the call itself is treated like one reported to the handler.
        // Should both arrive, Finish ignores the second.
        if (FAILED(result)) Finish(result, nullptr);
    }

    void Finish(HRESULT result, ICoreWebView2Environment* created) {
        if (environment || failure) return;
        if (SUCCEEDED(result) && created) {
            environment = Borrowed(created);
        } else {
            // A success code without an object is reported as E_UNEXPECTED, because the success
            // code would name no cause.
            failure = "the WebView2 environment could not be created: " +
                      win32::ComCause(SUCCEEDED(result) ? E_UNEXPECTED : result);
        }
        // The list is emptied before the callbacks run. A callback that makes another request
        // finds the outcome settled and is answered directly, so the vector being walked never
        // grows.
        std::vector<Ready> ready = std::exchange(waiting, {});
        for (auto& callback : ready) callback(environment.Get(), failure.value_or(std::string()));
    }

    // The first failure of the factory, of any window, is told; the rest fall back quietly.
    void Report(const std::string& reason) {
        if (reported) return;
        // Set before the handler runs, so that a failure reported from inside it does not call it
        // again.
        reported = true;
        if (unavailable) unavailable(reason);
    }
};

namespace {

// A call held back until the browser can take it. `text` is the script or, for Navigate, the full
// address as it stood when the call was made.
struct PendingCall {
    enum class Kind { InitScript, Navigate, Eval } kind;
    std::string text;
};

// One window's browser: its controller and web view once they exist, the calls waiting for them,
// and the page link. Held by a shared pointer so that the browser's callbacks, which may come
// after the window is gone, find out through their weak pointers.
class Browser : public std::enable_shared_from_this<Browser> {
public:
    Browser(std::string label, HWND parent, WebViewOptions options,
            std::shared_ptr<WebView2WebViewFactory::Environment> environment, std::unique_ptr<LoopbackPageLink> page)
        : m_label(std::move(label)),
          m_parent(parent),
          m_options(options),
          m_environment(std::move(environment)),
          m_page(std::move(page)),
          m_hostVisible(IsWindowVisible(parent) && !IsIconic(parent)) {}

    // Separate from the constructor, because weak_from_this gives nothing until a shared pointer
    // owns the object. The environment may answer inside this call, so the stage can already have
    // changed when it returns.
    void Start() {
        std::weak_ptr<Browser> weak = weak_from_this();
        m_environment->Request([weak](ICoreWebView2Environment* environment, const std::string& failure) {
            if (auto self = weak.lock()) self->OnEnvironment(environment, failure);
        });
    }

    Status Navigate(std::string_view query) {
        if (m_stage == Stage::Closed) return Err("Failed to navigate window `" + m_label + "`: the web view is closed");
        // The page link takes the navigation first, since the address it gives afterwards is the
        // one queued for the browser. After a fallback this step is all there is to do.
        if (auto navigated = m_page->Navigate(query); !navigated) return navigated;
        if (m_stage == Stage::Fallen) return {};
        Queue({PendingCall::Kind::Navigate, m_page->Address()});
        return {};
    }

    std::string Address() const { return m_page->Address(); }

    // Success means that the script was accepted, not that it ran: a refusal by the browser later
    // on is only a warning. Once the window has fallen back, the page link decides alone and the
    // checks below do not apply.
    Status Eval(std::string script) {
        if (m_stage == Stage::Fallen) return m_page->Eval(std::move(script));
        const std::string refused = "Failed to evaluate a script in window `" + m_label + "`: ";
        if (m_stage == Stage::Closed) return Err(refused + "the web view is closed");
        if (m_page->Address().empty()) return Err(refused + "no page is loaded");
        // Counted before the new script is added, so exactly kMaxWaitingScripts can wait and the
        // next one is refused.
        if (WaitingScripts() >= kMaxWaitingScripts) {
            return Err(refused + std::to_string(kMaxWaitingScripts) + " scripts are already waiting for the page");
        }
        Queue({PendingCall::Kind::Eval, std::move(script)});
        return {};
    }

    void AddInitScript(std::string script) {
        // The page link keeps every init script too, for the outside browser of a fallback.
        m_page->AddInitScript(script);
        // The queue is not drained in the other two stages, so a script added there would stay in
        // it for nothing.
        if (m_stage == Stage::Creating || m_stage == Stage::Ready)
            Queue({PendingCall::Kind::InitScript, std::move(script)});
    }

    bool IsPageConnected() const { return m_page->IsPageConnected(); }
    bool HandlesCloseRequests() const { return m_page->HandlesCloseRequests(); }
    void SendWindowEvent(std::string_view name, const nlohmann::json& payload) {
        m_page->SendWindowEvent(name, payload);
    }

    void SetPageLoadHandler(std::function<void(const PageLoadEvent&)> handler) {
        // The page link reports loads only once it serves an outside browser.
        m_page->SetPageLoadHandler(handler);
        m_pageLoad = std::move(handler);
    }

    // The handler runs at once if the browser is already there, and otherwise from OnController,
    // so it may be set before or after the start-up finishes.
    void SetContentWindowsHandler(std::function<void()> handler) {
        m_contentWindows = std::move(handler);
        if (m_stage == Stage::Ready && m_contentWindows) m_contentWindows();
    }

    void HostResized(PhysicalSize size) {
        // A size that comes before Ready can be dropped, because OnController reads the client
        // area itself.
        if (m_stage != Stage::Ready) return;
        Check(m_controller->put_Bounds(RECT{0, 0, size.width, size.height}), "follow the window's size");
    }

    void HostMoved() {
        if (m_stage == Stage::Ready) (void)m_controller->NotifyParentWindowPositionChanged();
    }

    void HostVisibilityChanged(bool visible) {
        // Recorded in every stage, as OnController applies the latest value to a browser that
        // starts later. With throttling switched off the browser is never told that it is hidden,
        // so the page keeps running at full speed.
        m_hostVisible = visible;
        if (m_stage == Stage::Ready && m_options.backgroundThrottling) {
            Check(m_controller->put_IsVisible(visible ? TRUE : FALSE), "follow the window's visibility");
        }
    }

    void FocusContent() {
        // A request made before Ready is dropped; OnController passes the focus on if the parent
        // window holds it by then.
        if (m_stage == Stage::Ready) {
            Check(m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), "take the keyboard focus");
        }
    }

    // Called both explicitly and by the view's destructor, so a second call returns at once. The
    // stage changes first: callbacks set off by the teardown, or arriving later, then find nothing
    // to do. The event handlers are removed while the web view still exists, and the controller is
    // closed before its reference is dropped, since releasing it alone does not ask the browser to
    // shut down.
    void Close() {
        if (m_stage == Stage::Closed) return;
        m_stage = Stage::Closed;
        m_queue.clear();
        m_evalsForDocument.clear();
        if (m_webView) {
            (void)m_webView->remove_NavigationStarting(m_navigationStarting);
            (void)m_webView->remove_NavigationCompleted(m_navigationCompleted);
        }
        if (m_controller) (void)m_controller->Close();
        m_webView.Reset();
        m_controller.Reset();
    }

private:
    // Creating leads to Ready or to Fallen, and each of these three can lead to Closed. No stage
    // is entered twice.
    enum class Stage { Creating, Ready, Fallen, Closed };

    void OnEnvironment(ICoreWebView2Environment* environment, const std::string& failure) {
        // The window may have been closed between the request and this answer.
        if (m_stage != Stage::Creating) return;
        if (!environment) return FallBack(failure);
        std::weak_ptr<Browser> weak = weak_from_this();
        auto completed = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            [weak](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
                if (auto self = weak.lock()) {
                    self->OnController(result, controller);
                } else if (controller) {
                    (void)controller->Close();  // the window went while the browser started
                }
                return S_OK;
            });
        const HRESULT result = environment->CreateCoreWebView2Controller(m_parent, completed.Get());
        // A call that fails outright falls back here. If the handler were to report a failure as
        // well, the stage check in FallBack or OnController would ignore it.
        if (FAILED(result)) FallBack(ControllerFailure(result));
    }

    void OnController(HRESULT result, ICoreWebView2Controller* controller) {
        // Close ran before there was a controller for it to shut down, so the late one has to be
        // closed here.
        if (m_stage == Stage::Closed) {
            if (controller) (void)controller->Close();
            return;
        }
        if (m_stage != Stage::Creating) return;
        if (FAILED(result) || !controller) return FallBack(ControllerFailure(FAILED(result) ? result : E_UNEXPECTED));
        m_controller = Borrowed(controller);
        // Ready promises that both the controller and the web view are set, so the web view is
        // fetched before the stage changes. If that fails the controller is closed again, or its
        // browser would stay in a window that has fallen back.
        if (FAILED(m_controller->get_CoreWebView2(m_webView.OutTyped())) || !m_webView) {
            m_controller->Close();
            m_controller.Reset();
            return FallBack(ControllerFailure(E_NOINTERFACE));
        }
        m_stage = Stage::Ready;
        // Settings and event handlers go in before Pump sends the first navigation; otherwise the
        // first page could load without them and its start would go unreported.
        ApplySettings();
        ListenToNavigation();
        // The window may have been resized while the browser was starting, so its present client
        // area is used.
        RECT client{};
        GetClientRect(m_parent, &client);
        Check(m_controller->put_Bounds(client), "follow the window's size");
        // A minimised window with throttling on gives FALSE; the same window with throttling off
        // gives TRUE.
        Check(m_controller->put_IsVisible(m_hostVisible || !m_options.backgroundThrottling ? TRUE : FALSE),
              "follow the window's visibility");
        if (m_contentWindows) m_contentWindows();
        if (m_stage != Stage::Ready) return;  // a handler closed the window
        // The window may have been given the keyboard focus before the browser existed to take it.
        if (GetFocus() == m_parent) FocusContent();
        Pump();
    }

    // Makes a call only where an option departs from the browser's default. The background and
    // drop settings live on later controller interfaces that an older runtime may lack; the query
    // then fails, a warning is printed and the window carries on without the setting.
    void ApplySettings() {
        ComPtr<ICoreWebView2Settings> settings;
        if (!m_options.devTools) {
            if (Check(m_webView->get_Settings(settings.OutTyped()), "read the settings") && settings) {
                Check(settings->put_AreDevToolsEnabled(FALSE), "switch the developer tools off");
            }
        }
        if (m_options.transparentBackground) {
            ComPtr<ICoreWebView2Controller2> controller;
            if (Check(m_controller->QueryInterface(IID_ICoreWebView2Controller2, controller.Out()),
                      "make the background transparent")) {
                Check(controller->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0}),
                      "make the background transparent");
            }
        }
        if (!m_options.externalDrop) {
            ComPtr<ICoreWebView2Controller4> controller;
            if (Check(m_controller->QueryInterface(IID_ICoreWebView2Controller4, controller.Out()),
                      "switch its own drop handling off")) {
                Check(controller->put_AllowExternalDrop(FALSE), "switch its own drop handling off");
            }
        }
    }

    void ListenToNavigation() {
        std::weak_ptr<Browser> weak = weak_from_this();
        auto starting = MakeHandler<ICoreWebView2NavigationStartingEventHandler>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                if (auto self = weak.lock()) self->OnNavigationStarting(args);
                return S_OK;
            });
        auto completed = MakeHandler<ICoreWebView2NavigationCompletedEventHandler>(
            IID_ICoreWebView2NavigationCompletedEventHandler,
            [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
                if (auto self = weak.lock()) self->OnNavigationCompleted(args);
                return S_OK;
            });
        Check(m_webView->add_NavigationStarting(starting.Get(), &m_navigationStarting), "report page loads");
        Check(m_webView->add_NavigationCompleted(completed.Get(), &m_navigationCompleted), "report page loads");
    }

    void OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
        if (m_stage != Stage::Ready || !args) return;
        LPWSTR uri = nullptr;
        // An address that cannot be read becomes empty, which IsOwnPage rejects, so the navigation
        // is cancelled.
        const std::string url = SUCCEEDED(args->get_Uri(&uri)) ? TakeText(uri) : std::string();
        // The window only ever shows the program's own pages.
        if (!IsOwnPage(url)) {
            (void)args->put_Cancel(TRUE);
            // Leaves m_documentReady alone, because the page already shown stays and can still run
            // scripts.
            return;
        }
        // From here on new scripts wait for the incoming page and do not run in the one being
        // left.
        m_documentReady = false;
        if (m_pageLoad) m_pageLoad(PageLoadEvent{PageLoadStage::Started, url});
    }

    void OnNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
        if (m_stage != Stage::Ready || !args) return;
        BOOL succeeded = FALSE;
        (void)args->get_IsSuccess(&succeeded);
        LPWSTR source = nullptr;
        std::string url = SUCCEEDED(m_webView->get_Source(&source)) ? TakeText(source) : std::string();
        // When the source is unreadable or not one of our pages, the event names the address the
        // page link holds.
        if (!IsOwnPage(url)) url = m_page->Address();
        // Only a successful load releases the waiting scripts; after a failed one they stay for
        // the next page that loads. Finished is reported in both cases.
        if (succeeded) {
            m_documentReady = true;
            std::deque<std::string> waiting = std::exchange(m_evalsForDocument, {});
            // These run before the page load handler is told, so scripts the handler evaluates
            // come after the older ones.
            for (const auto& script : waiting) Execute(script);
        }
        if (m_pageLoad) m_pageLoad(PageLoadEvent{PageLoadStage::Finished, url});
    }

    // Same origin and under "/w/": a page of this program's server.
    bool IsOwnPage(const std::string& url) const {
        const std::string address = m_page->Address();
        const auto pages = address.find("/w/");
        // The comparison covers everything up to and including "/w/". If that begins at index 21
        // of our address, the first 24 characters must match, so another scheme, host or port
        // fails, as does a path such as "/wx". Before the first navigation, an address without
        // "/w/" makes every page foreign.
        return pages != std::string::npos && url.compare(0, pages + 3, address, 0, pages + 3) == 0;
    }

    // Calls go through the queue even when the browser is Ready, so that none overtakes those held
    // behind an init script.
    void Queue(PendingCall call) {
        m_queue.push_back(std::move(call));
        Pump();
    }

    // Runs the waiting calls in order; an init script holds the rest until the browser has taken
    // it, so that a navigation after it runs it.
    void Pump() {
        // The conditions are checked again on each turn, since the call just run may have changed
        // them. Take an init script, a navigation and an eval: AddScript sets m_addingScript and
        // the loop stops; its completion pumps again, the navigation starts, and the eval moves to
        // m_evalsForDocument until OnNavigationCompleted runs it.
        while (m_stage == Stage::Ready && !m_addingScript && !m_queue.empty()) {
            PendingCall call = std::move(m_queue.front());
            m_queue.pop_front();
            switch (call.kind) {
                case PendingCall::Kind::InitScript:
                    AddScript(call.text);
                    break;
                case PendingCall::Kind::Navigate:
                    // Cleared here as well as in OnNavigationStarting, because an eval next in the
                    // queue would otherwise still run in the old page.
                    m_documentReady = false;
                    Check(m_webView->Navigate(Utf8ToWide(call.text).c_str()), "load its page");
                    break;
                case PendingCall::Kind::Eval:
                    if (m_documentReady) {
                        Execute(call.text);
                    } else {
                        m_evalsForDocument.push_back(std::move(call.text));
                    }
                    break;
            }
        }
    }

    void AddScript(const std::string& script) {
        // Set before the call because the completion handler is what clears it and restarts the
        // queue. A script the browser rejects there costs a warning only; the calls behind it
        // still run.
        m_addingScript = true;
        std::weak_ptr<Browser> weak = weak_from_this();
        auto added = MakeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [weak](HRESULT result, LPCWSTR) -> HRESULT {
                if (auto self = weak.lock()) {
                    self->Check(result, "add an init script");
                    self->m_addingScript = false;
                    self->Pump();
                }
                return S_OK;
            });
        if (!Check(
                m_webView->AddScriptToExecuteOnDocumentCreated(Utf8ToWide(TopFrameScript(script)).c_str(), added.Get()),
                "add an init script")) {
            // A refused call is not waited for. The flag is cleared without calling Pump, as the
            // loop in Pump that led here simply goes on with the next call.
            m_addingScript = false;
        }
    }

    // What the script returns or throws is discarded; only a call the browser refuses outright
    // leaves a warning.
    void Execute(const std::string& script) {
        auto done = MakeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
            IID_ICoreWebView2ExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
        Check(m_webView->ExecuteScript(Utf8ToWide(script).c_str(), done.Get()), "run a script");
    }

    // Scripts wait in two places: in the queue, and in m_evalsForDocument once taken from it
    // without a loaded page. Two in the latter and a queue of one init script and one eval make 3.
    std::size_t WaitingScripts() const {
        std::size_t count = m_evalsForDocument.size();
        for (const auto& call : m_queue) count += call.kind == PendingCall::Kind::Eval ? 1 : 0;
        return count;
    }

    std::string ControllerFailure(HRESULT result) const {
        return "the browser could not be started in window `" + m_label + "`: " + win32::ComCause(result);
    }

    // The loopback web view takes over: the outside browser that opens the address gets the init
    // scripts from the page link, and the scripts waiting here follow.
    void FallBack(const std::string& reason) {
        // Only the first failure counts, and a browser that has reached Ready is never replaced.
        if (m_stage != Stage::Creating) return;
        m_stage = Stage::Fallen;
        m_environment->Report(reason);
        m_page->UseOutsideBrowser();
        std::deque<PendingCall> waiting = std::exchange(m_queue, {});
        for (auto& call : waiting) {
            // Waiting navigations and init scripts can be dropped, since the page link was given
            // both at the time of the call.
            if (call.kind == PendingCall::Kind::Eval) (void)m_page->Eval(std::move(call.text));
        }
    }

    // Turns a failed result into a warning and returns whether the call succeeded, so most
    // failures cost one feature and not the window. `what` has to complete the sentence "could not
    // ...".
    bool Check(HRESULT result, const char* what) {
        if (SUCCEEDED(result)) return true;
        Warn("The web view of window `" + m_label + "` could not " + what + ": " + win32::ComCause(result));
        return false;
    }

    std::string m_label;
    HWND m_parent;
    WebViewOptions m_options;
    // Shared, so the environment outlives the factory for as long as a window still uses it.
    std::shared_ptr<WebView2WebViewFactory::Environment> m_environment;
    std::unique_ptr<LoopbackPageLink> m_page;
    Stage m_stage = Stage::Creating;
    // Starts from the real state of the window; one that is minimised counts as hidden.
    bool m_hostVisible;
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2> m_webView;
    // The tokens identify the two handlers when Close removes them.
    EventRegistrationToken m_navigationStarting{};
    EventRegistrationToken m_navigationCompleted{};
    std::deque<PendingCall> m_queue;
    bool m_addingScript = false;
    // True from a successful load until the next navigation is sent or begins.
    bool m_documentReady = false;
    std::deque<std::string> m_evalsForDocument;
    std::function<void(const PageLoadEvent&)> m_pageLoad;
    std::function<void()> m_contentWindows;
};

// The object the caller owns: it forwards its calls to the Browser and closes it when destroyed.
// It is separate because a running callback can hold the Browser a little longer than the caller
// holds the view.
class WebView2WebView final : public WebView {
public:
    explicit WebView2WebView(std::shared_ptr<Browser> browser) : m_browser(std::move(browser)) {}
    ~WebView2WebView() override { m_browser->Close(); }

    Status Navigate(std::string_view query) override { return m_browser->Navigate(query); }
    std::string Address() const override { return m_browser->Address(); }
    Status Eval(std::string script) override { return m_browser->Eval(std::move(script)); }
    void AddInitScript(std::string script) override { m_browser->AddInitScript(std::move(script)); }
    bool IsPageConnected() const override { return m_browser->IsPageConnected(); }
    bool HandlesCloseRequests() const override { return m_browser->HandlesCloseRequests(); }
    void SendWindowEvent(std::string_view name, const nlohmann::json& payload) override {
        m_browser->SendWindowEvent(name, payload);
    }
    void HostResized(PhysicalSize innerSize) override { m_browser->HostResized(innerSize); }
    void SetPageLoadHandler(std::function<void(const PageLoadEvent&)> handler) override {
        m_browser->SetPageLoadHandler(std::move(handler));
    }
    void HostMoved() override { m_browser->HostMoved(); }
    void HostVisibilityChanged(bool visible) override { m_browser->HostVisibilityChanged(visible); }
    void FocusContent() override { m_browser->FocusContent(); }
    void SetContentWindowsHandler(std::function<void()> handler) override {
        m_browser->SetContentWindowsHandler(std::move(handler));
    }
    void Close() override { m_browser->Close(); }

private:
    std::shared_ptr<Browser> m_browser;
};

}  // namespace

WebView2WebViewFactory::WebView2WebViewFactory(WebView2Loader loader, std::filesystem::path userDataFolder,
                                               std::unique_ptr<LoopbackWebViewFactory> pages,
                                               std::function<void(const std::string& reason)> unavailable)
    : m_environment(std::make_shared<Environment>()), m_pages(std::move(pages)) {
    m_environment->loader = std::move(loader);
    m_environment->userDataFolder = std::move(userDataFolder);
    m_environment->unavailable = std::move(unavailable);
}

WebView2WebViewFactory::~WebView2WebViewFactory() = default;

Result<std::unique_ptr<WebView>> WebView2WebViewFactory::Create(const std::string& label, void* nativeParent,
                                                                const WebViewOptions& options) {
    const auto parent = static_cast<HWND>(nativeParent);
    if (!parent || !IsWindow(parent)) return Err("the embedded web view needs the window's handle");
    // Once the browser is known to be unavailable, later windows are loopback web views at once.
    if (m_environment->failure) return m_pages->Create(label, nativeParent, options);
    auto browser = std::make_shared<Browser>(label, parent, options, m_environment, m_pages->CreatePageLink(label));
    // The environment may fail inside this call. The view is then already on its fallback, which
    // is still a working result, so Create does not return an error for it.
    browser->Start();
    return std::unique_ptr<WebView>(std::make_unique<WebView2WebView>(std::move(browser)));
}

}  // namespace pinnacove::framework
