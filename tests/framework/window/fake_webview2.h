/*
 * Lets the embedded web view run its whole start-up without a browser. FakeLoader passes its
 * environment to the completion handler inside the call, FakeEnvironment queues controller
 * requests until CompleteController answers them, and the controller hands out its own
 * FakeWebView, which in turn holds the settings and the navigation handlers. Inner objects are
 * plain members of outer ones, so their lifetime follows the outermost fake and not the reference
 * counts. Tests then drive navigation with StartNavigation and CompleteNavigation and read the
 * recorded values.
 */
#pragma once
// Fake WebView2 browser objects for the embedded web view's tests: an environment, a controller,
// a web view and its settings, implementing the SDK header's interfaces. They record what the
// web view asks of them, count their references (they are owned by the test and never freed by
// Release), and let the test finish the asynchronous steps and fire the navigation events.
#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "framework/window/webview2_loader.h"
#include "framework/window/webview2_stubs.h"

namespace pinnacove::testing::webview2 {

// IUnknown for a fake: answers the IIDs it is given and counts references.
template <class Stub>
class Counted : public Stub {
public:
    // Stores pointers to the IIDs, so they must outlive the object, as the SDK's global constants
    // do. IID_IUnknown need not be listed.
    explicit Counted(std::initializer_list<const IID*> iids) : m_iids(iids) {}

    // Follows the COM contract: the result is cleared before the lookup, so a caller that gets
    // E_NOINTERFACE is left with null, and a successful answer carries a new reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) return Answer(out);
        for (const IID* known : m_iids) {
            if (IsEqualIID(iid, *known)) return Answer(out);
        }
        return E_NOINTERFACE;
    }
    // Only the count changes and nothing is deleted at zero. Once the code under test has let go
    // of everything, refs is back at 1.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    // The test's own reference is the first one.
    std::atomic<ULONG> refs{1};

private:
    // One pointer serves each listed IID, because COM interfaces that extend one another share the
    // same address.
    HRESULT Answer(void** out) {
        *out = static_cast<Stub*>(this);
        AddRef();
        return S_OK;
    }
    std::vector<const IID*> m_iids;
};

// Returns an interface the way COM getters do: the receiver owns one reference and has to release
// it. Both pointers must be non-null.
template <class Interface>
void Hand(Interface* object, Interface** out) {
    object->AddRef();
    *out = object;
}

// The receiver frees the text with CoTaskMemFree, so it has to come from CoTaskMemAlloc. The size
// is counted after the conversion, plus one for the terminator: "abc" takes 4 wide characters, 8
// bytes on Windows.
inline LPWSTR CoTaskText(const std::string& text) {
    const std::wstring wide = Utf8ToWide(text);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
    wcscpy(copy, wide.c_str());
    return copy;
}

class FakeSettings final : public Counted<StubICoreWebView2Settings> {
public:
    FakeSettings() : Counted({&IID_ICoreWebView2Settings}) {}
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
        devTools = value != FALSE;
        return S_OK;
    }
    // Empty until the setter is called, which tells "never set" apart from "set to false".
    std::optional<bool> devTools;
};

// Lives on the stack of StartNavigation, so a handler must not keep the pointer after Invoke
// returns.
class FakeNavigationStarting final : public Counted<StubICoreWebView2NavigationStartingEventArgs> {
public:
    explicit FakeNavigationStarting(std::string uri)
        : Counted({&IID_ICoreWebView2NavigationStartingEventArgs}), m_uri(std::move(uri)) {}
    // Each call allocates a new copy, which the caller has to free.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = CoTaskText(m_uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        cancelled = value != FALSE;
        return S_OK;
    }
    // Starts as false, so a handler that does nothing lets the navigation pass.
    bool cancelled = false;

private:
    std::string m_uri;
};

class FakeNavigationCompleted final : public Counted<StubICoreWebView2NavigationCompletedEventArgs> {
public:
    explicit FakeNavigationCompleted(bool success)
        : Counted({&IID_ICoreWebView2NavigationCompletedEventArgs}), m_success(success) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
        *success = m_success ? TRUE : FALSE;
        return S_OK;
    }

private:
    bool m_success;
};

// The page side: every navigation, init script and script in the order they came, as
// "navigate:<uri>", "init:<script>" and "eval:<script>".
class FakeWebView final : public Counted<StubICoreWebView2> {
public:
    FakeWebView() : Counted({&IID_ICoreWebView2}) {}

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        // The parameter hides the member of the same name, hence this->.
        Hand<ICoreWebView2Settings>(&this->settings, settings);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        *uri = CoTaskText(source);
        return S_OK;
    }
    // Only records the request. Source stays as it is and no event fires until the test calls
    // StartNavigation.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        calls.push_back("navigate:" + WideToUtf8(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
        calls.push_back("init:" + WideToUtf8(script));
        // The handler runs before the method returns and is not kept, so no reference is taken. A
        // null handler is allowed.
        if (done) done->Invoke(S_OK, L"script-id");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override {
        calls.push_back("eval:" + WideToUtf8(script));
        // ExecuteScript reports results as JSON text, and null is what a script without a value
        // gives.
        if (done) done->Invoke(S_OK, L"null");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        // There is one slot per event, so a second registration replaces the first. The tokens 1
        // and 2 tell the two events apart on removal.
        Hold(m_starting, handler);
        token->value = 1;
        return S_OK;
    }
    // A token of another event leaves the handler in place but still counts, so removedHandlers is
    // the number of removal calls, not of handlers dropped.
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
        if (token.value == 1) m_starting.Reset();
        ++removedHandlers;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        Hold(m_completed, handler);
        token->value = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
        if (token.value == 2) m_completed.Reset();
        ++removedHandlers;
        return S_OK;
    }

    // Fires NavigationStarting for `uri`; true when the web view cancelled it.
    bool StartNavigation(const std::string& uri) {
        FakeNavigationStarting args(uri);
        if (m_starting) m_starting->Invoke(this, &args);
        // Source moves only when the navigation was allowed; after a cancelled one, get_Source
        // still names the previous page.
        if (!args.cancelled) source = uri;
        return args.cancelled;
    }
    void CompleteNavigation(bool success) {
        FakeNavigationCompleted args(success);
        if (m_completed) m_completed->Invoke(this, &args);
    }
    // True only while both handlers are registered.
    bool HasNavigationHandlers() const { return m_starting && m_completed; }

    FakeSettings settings;
    std::vector<std::string> calls;
    std::string source = "about:blank";
    int removedHandlers = 0;

private:
    // The slot needs a reference of its own, since its later Reset releases one. Without the
    // AddRef that release would take away a reference belonging to the caller.
    template <class Handler>
    static void Hold(win32::ComPtr<Handler>& slot, Handler* handler) {
        handler->AddRef();
        *slot.OutTyped() = handler;
    }
    win32::ComPtr<ICoreWebView2NavigationStartingEventHandler> m_starting;
    win32::ComPtr<ICoreWebView2NavigationCompletedEventHandler> m_completed;
};

// Answers the base interface and its extensions up to the fourth. Some setters exist only on an
// extension: the background colour on Controller2 and external drop on Controller4.
class FakeController final : public Counted<StubICoreWebView2Controller4> {
public:
    FakeController()
        : Counted({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
                   &IID_ICoreWebView2Controller4}) {}

    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web) override {
        Hand<ICoreWebView2>(&webView, web);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
        bounds = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
        visible = value != FALSE;
        return S_OK;
    }
    // The reason is ignored; only the number of calls is kept.
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
        ++focusMoves;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        ++parentMoves;
        return S_OK;
    }
    // Only counts. The fake keeps accepting calls afterwards, and a value above 1 shows a repeated
    // close.
    HRESULT STDMETHODCALLTYPE Close() override {
        ++closes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
        background = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
        externalDrop = value != FALSE;
        return S_OK;
    }

    FakeWebView webView;
    // The optionals stay empty until their setter is called, so a test can tell an untouched
    // property from one set to false or zero.
    std::optional<RECT> bounds;
    std::optional<bool> visible;
    std::optional<COREWEBVIEW2_COLOR> background;
    std::optional<bool> externalDrop;
    int focusMoves = 0;
    int parentMoves = 0;
    int closes = 0;
};

// The environment answers each controller request when the test says so, with its next
// controller or a failure.
class FakeEnvironment final : public Counted<StubICoreWebView2Environment> {
public:
    FakeEnvironment() : Counted({&IID_ICoreWebView2Environment}) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        parents.push_back(parent);
        // The handler is needed after this call returns, so the queue holds a reference until
        // CompleteController releases it. S_OK means only that the request was taken.
        handler->AddRef();
        m_waiting.push_back(handler);
        return S_OK;
    }

    // Answers the oldest waiting request.
    void CompleteController(HRESULT result, ICoreWebView2Controller* controller) {
        // A request has to be waiting, because front() on an empty vector is undefined. Waiting()
        // tells how many there are.
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler = m_waiting.front();
        // Removed before Invoke, so a handler that asks for another controller during the call
        // adds it to a queue that no longer holds the answered request.
        m_waiting.erase(m_waiting.begin());
        handler->Invoke(result, controller);
        handler->Release();
    }
    std::size_t Waiting() const { return m_waiting.size(); }

    // Parent windows in request order. Entries stay after the answer, so the size is the total
    // number of requests.
    std::vector<HWND> parents;

private:
    std::vector<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*> m_waiting;
};

// A loader that hands out `environment` at once (or fails with `failure`), and records the
// user data folders it was asked for.
struct FakeLoader {
    FakeEnvironment environment;
    HRESULT failure = S_OK;
    std::vector<std::wstring> folders;

    framework::WebView2Loader Loader() {
        framework::WebView2Loader loader;
        // Captures this, so the FakeLoader must not move and must outlive the loader it returns.
        // The failure code is read at each call and may be set after Loader().
        loader.createEnvironment = [this](const std::wstring& folder,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
            folders.push_back(folder);
            // On failure the handler is not called and the code comes back only as the return
            // value. The folder has been recorded by then.
            if (FAILED(failure)) return failure;
            return done->Invoke(S_OK, &environment);
        };
        loader.runtimeVersion = []() -> Result<std::string> { return std::string("130.0.0.0"); };
        return loader;
    }
};

}  // namespace pinnacove::testing::webview2
