/*
 * Gives fakes a base on which every method listed here exists and fails, so that a fake overrides
 * just the calls its test plays. In the real API an environment creates a controller, the
 * controller hands out the web view, and the web view hands out its settings and raises navigation
 * events; here no stub hands out another, so the fakes make those links themselves. The classes
 * hold no state and leave QueryInterface, AddRef and Release pure, so none can be instantiated
 * directly. E_NOTIMPL is 0x80004001, whose set top bit makes FAILED() true.
 */
#pragma once
// Stand-ins for the WebView2 SDK's interfaces: every method of each interface the embedded web
// view uses, answering E_NOTIMPL. The fakes of the tests derive from these and implement what
// they play; IUnknown is theirs too. The interfaces are the installed SDK header's own.
#include <windows.h>

#include <WebView2.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pinnacove::testing::webview2 {

// Every method of ICoreWebView2Environment and the interfaces it extends.
class StubICoreWebView2Environment : public ICoreWebView2Environment {
public:
    // The real call delivers the controller through the handler. Here the call itself fails and
    // the handler is not invoked, so a fake that plays success has to call Invoke with its
    // controller.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        return E_NOTIMPL;
    }
    // `response` is not written, so a caller may read it only after it has checked the HRESULT.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        return E_NOTIMPL;
    }
    // By COM convention the caller frees the string with CoTaskMemFree, so a fake has to allocate
    // it with CoTaskMemAlloc and not point to a literal.
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override { return E_NOTIMPL; }
    // Neither keeps the handler nor fills in the token, as with each add_ method below. A fake
    // that raises the event must hold a reference to the handler while it keeps it, and hand out a
    // token that its remove_ method recognises.
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
        ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler, EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    // The token is all that identifies the handler to drop, so a fake that holds several handlers
    // needs a distinct value for each.
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) override {
        return E_NOTIMPL;
    }
};

// Every method of ICoreWebView2Controller4 and the interfaces it extends.
class StubICoreWebView2Controller4 : public ICoreWebView2Controller4 {
public:
    // A caller that ignores the HRESULT sees whatever its variable held before. BOOL is an int, so
    // the slot is wider than a C++ bool.
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override { return E_NOTIMPL; }
    // The RECT holds edges, not a size: left 10 and right 110 mean a width of 100.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) override { return E_NOTIMPL; }
    // A fake should override this together with get_ZoomFactor and keep one field for both; with
    // only this one overridden, the write succeeds and the read still fails.
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
    // Sets both values without going through put_Bounds or put_ZoomFactor, so a fake that records
    // bounds only in put_Bounds misses a change made here.
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                           EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                            EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override { return E_NOTIMPL; }
    // The event's argument interface has no stub in this header, so a fake that raises the event
    // has to bring its own.
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,
                                                        EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
    // Teardown code that checks this HRESULT sees a failure unless the fake overrides Close.
    // Closing does not release: references are still counted by the fake's own Release.
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    // A fake that succeeds has to AddRef its web view before storing it here, since the caller
    // owns the reference it receives and will release it.
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override { return E_NOTIMPL; }
    // The methods from here on come from the later interface levels: the background colour from
    // ICoreWebView2Controller2, the rasterization scale, its change event and the bounds mode from
    // ICoreWebView2Controller3, and external drop from ICoreWebView2Controller4. A fake's
    // QueryInterface has to answer for each level its caller asks for.
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override { return E_NOTIMPL; }
    // The colour is four bytes by value, alpha first: {255, 0, 0, 0} is opaque black and {0, 0, 0,
    // 0} is fully transparent.
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) override { return E_NOTIMPL; }
    // With detection on, the real controller changes its rasterization scale by itself. A fake
    // that stores the two properties has to link them if its test depends on that.
    HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(
        ICoreWebView2RasterizationScaleChangedEventHandler* eventHandler, EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* boundsMode) override { return E_NOTIMPL; }
    // The mode decides how put_Bounds is read. At a rasterization scale of 2, a width of 100 is
    // 100 physical pixels in raw-pixel mode and 200 when the scale is applied.
    HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE boundsMode) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2 and the interfaces it extends.
class StubICoreWebView2 : public ICoreWebView2 {
public:
    // The page options are reached through the object handed out here, so a fake web view that
    // lets setup go on needs a settings fake to return, with a reference added for the caller.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return E_NOTIMPL; }
    // Raises no events. A fake that plays a page load has to call the stored handlers itself,
    // NavigationStarting before NavigationCompleted.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override { return E_NOTIMPL; }
    // Takes the document's text instead of an address, so a fake that records addresses in
    // Navigate does not see loads made this way.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                                                 EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler,
                                                EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler,
                                                 EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
    // A failed navigation ends in this event too, so a fake plays one through get_IsSuccess in the
    // arguments and not by leaving the event out.
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override { return E_NOTIMPL; }
    // Takes the same handler type as add_NavigationStarting, but for frames within the page. A
    // fake that overrides both has to keep the handlers apart, or a frame's navigation would look
    // like the page's own.
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                          EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                           EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override { return E_NOTIMPL; }
    // The real method reports an id through the handler, and
    // RemoveScriptToExecuteOnDocumentCreated takes that id, so a fake of both has to use the same
    // ids. The script applies to documents created later, not to the present one.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override { return E_NOTIMPL; }
    // Runs in the present document, unlike the method above for later ones. The real handler
    // receives the result as JSON text, so a script that yields the string ok is answered with
    // "ok", quotes included.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat,
                                             IStream* imageStream,
                                             ICoreWebView2CapturePreviewCompletedHandler* handler) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
    // The page receives the parsed value, while PostWebMessageAsString gives it the text as it is:
    // 42 arrives as a number from one and as a two-character string from the other. A fake that
    // records messages should note which method was called.
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override { return E_NOTIMPL; }
    // This is the direction from page to host. The two post methods above go the other way and do
    // not raise this event.
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                               ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
    // Protocol events are subscribed on the receiver, which stands for the one event name given
    // here, and not on the web view itself.
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
        LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override { return E_NOTIMPL; }
    // `object` is an input although it is a pointer, unlike the pointers of the get_ methods.
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
    // The event tells only that the state changed, and a handler reads the new state with
    // get_ContainsFullScreenElement. A fake has to update that answer before it raises the event.
    HRESULT STDMETHODCALLTYPE
    add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler,
                                         EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) override {
        return E_NOTIMPL;
    }
    // The real event is raised only for requests that match a filter from
    // AddWebResourceRequestedFilter, so a handler registered without a filter is not called.
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
    // The const on the parameters is top-level and not part of the function's type, so it has no
    // bearing on whether this overrides the base. `uri` is a pattern, where * stands for any run
    // of characters.
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
        return E_NOTIMPL;
    }
    // Has to be given the same pattern and context as the call that added the filter, since no
    // token is handed out for it.
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2Settings and the interfaces it extends.
class StubICoreWebView2Settings : public ICoreWebView2Settings {
public:
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) override { return E_NOTIMPL; }
    // The real setting takes effect at the next navigation, so code has to set it before it loads
    // the page it is meant for.
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) override { return E_NOTIMPL; }
    // Covers both directions: the page's messages to the host and the host's PostWebMessage calls.
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) override { return E_NOTIMPL; }
    // Decides whether the page can reach the objects that AddHostObjectToScript adds.
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2NavigationStartingEventArgs and the interfaces it extends.
class StubICoreWebView2NavigationStartingEventArgs : public ICoreWebView2NavigationStartingEventArgs {
public:
    // Ownership of the string passes to the caller on each read, so a fake has to allocate a new
    // copy every time and not hand out the same pointer twice.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return E_NOTIMPL; }
    // This is how a handler refuses a navigation. A fake has to store the value so that the test
    // can read it once Invoke has returned.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override { return E_NOTIMPL; }
    // Ties the two events of one navigation together: a fake pair has to answer the same id here
    // and in the completed arguments.
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override { return E_NOTIMPL; }
};

// Every method of ICoreWebView2NavigationCompletedEventArgs and the interfaces it extends.
class StubICoreWebView2NavigationCompletedEventArgs : public ICoreWebView2NavigationCompletedEventArgs {
public:
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) override { return E_NOTIMPL; }
    // Gives the reason for a failed navigation, so a fake has to keep it in step with
    // get_IsSuccess: an error status beside TRUE would describe a load that cannot occur.
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override { return E_NOTIMPL; }
};

}  // namespace pinnacove::testing::webview2

#pragma GCC diagnostic pop
