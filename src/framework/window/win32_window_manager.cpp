#include "framework/window/win32_window_manager.h"

#include <shobjidl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/win32/com_init.h"
#include "base/win32/handles.h"
#include "framework/window/main_thread_call.h"
#include "framework/window/win32_dpi.h"
#include "framework/window/win32_icon.h"
#include "framework/window/window_event_hub.h"
#include "framework/window/window_listing.h"

namespace pinnacove::framework {
namespace {

using nlohmann::json;

constexpr wchar_t kWindowClass[] = L"PinnacoveWindow";
// Transparent windows show nothing where they paint this colour, and let clicks through.
constexpr COLORREF kTransparentKey = RGB(255, 0, 254);
constexpr std::size_t kMaxLabelLength = 128;
constexpr double kMaxLogicalEdge = 100000;

std::string LastErrorText() {
    return ErrorText(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

bool IsValidLabel(const std::string& label) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    return std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '/' || c == ':';
    });
}

bool IsUsableSize(const WindowSize& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0 &&
           size.width <= kMaxLogicalEdge && size.height <= kMaxLogicalEdge;
}

std::optional<MonitorInfo> DescribeMonitor(HMONITOR monitor) {
    if (!monitor) return std::nullopt;
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
    MonitorInfo result;
    result.name = WideToUtf8(info.szDevice);
    result.position = {info.rcMonitor.left, info.rcMonitor.top};
    result.size = {info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top};
    result.workAreaPosition = {info.rcWork.left, info.rcWork.top};
    result.workAreaSize = {info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top};
    result.scaleFactor = dpi::ScaleOfDpi(dpi::DpiOfMonitor(monitor));
    return result;
}

HMONITOR PrimaryMonitorHandle() {
    return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

void RegisterWindowClassOnce(WNDPROC procedure) {
    // The class lives as long as the process; several managers (tests) share it.
    static std::once_flag once;
    std::call_once(once, [procedure] {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc);
    });
}

class Win32WindowManager;

// One window: its handle, the settings its messages need, its icon and its web view.
// Created, used and destroyed on the main thread; the window procedure keeps it alive
// while it handles a message, so a handler may destroy the window under it.
struct NativeWindow : std::enable_shared_from_this<NativeWindow> {
    std::string label;
    Win32WindowManager* manager = nullptr;
    win32::UniqueHwnd window;  // set by WM_NCCREATE, released by WM_NCDESTROY
    bool decorations = true;
    bool resizable = true;
    std::optional<WindowSize> minInnerSize;
    std::optional<WindowSize> maxInnerSize;
    bool focused = false;
    bool minimized = false;
    bool fullscreen = false;
    LONG_PTR savedStyle = 0;
    LONG_PTR savedExStyle = 0;
    RECT savedFrame{};
    bool savedMaximized = false;
    WINDOWPLACEMENT savedPlacement{sizeof(WINDOWPLACEMENT)};
    OwnedIcon icon;
    std::unique_ptr<WebView> webView;

    HWND Handle() const { return window.Get(); }
};

// Owns every window of the program, the subscriptions to their events, the taskbar list and
// the window list file. Its operations run on the main thread (calls from elsewhere are
// forwarded there by m_caller); the window procedure runs there too.
class Win32WindowManager final : public WindowManager {
public:
    Win32WindowManager(MainLoop& loop, std::unique_ptr<WebViewFactory> webViews)
        : m_loop(loop),
          m_caller(loop),
          m_webViews(std::move(webViews)),
          m_com(std::make_unique<win32::ScopedComInit>()),
          m_keyBrush(CreateSolidBrush(kTransparentKey)),
          m_listing(WindowListFile::FromEnvironment()) {
        CheckOnMainThread(m_loop, __func__);
        dpi::UsePerMonitorDpiOnThisThread();
        RegisterWindowClassOnce(&Win32WindowManager::WindowProc);
    }

    ~Win32WindowManager() override {
        if (m_loop.IsMainThread()) {
            Shutdown();
            return;
        }
        // Windows and the COM apartment belong to the main thread; they cannot be released
        // from here, so they are left to the end of the process.
        std::fprintf(stderr,
                     "Warning: Failed to destroy the windows: the window manager was released off the main "
                     "thread\n");
        for (auto& [label, window] : m_windows) window->window.Release();
        m_keyBrush.Release();
        m_com.release();
    }

    Status Create(WindowOptions options) override {
        return m_caller.Call([&]() -> Status { return CreateOnMain(std::move(options)); });
    }

    bool Exists(const std::string& label) override {
        auto found = m_caller.Call([&]() -> Result<bool> { return m_windows.count(label) != 0; });
        return found && *found;
    }

    std::vector<std::string> Labels() override {
        auto labels = m_caller.Call([&]() -> Result<std::vector<std::string>> {
            std::vector<std::string> result;
            for (const auto& [label, window] : m_windows) result.push_back(label);
            return result;  // the map keeps them sorted
        });
        return labels ? std::move(labels).value() : std::vector<std::string>{};
    }

    Status Show(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            ShowWindow(w.Handle(), SW_SHOW);
            return {};
        });
    }

    Status Hide(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            ShowWindow(w.Handle(), SW_HIDE);
            return {};
        });
    }

    Result<bool> IsVisible(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<bool> { return IsWindowVisible(w.Handle()) != FALSE; });
    }

    Result<bool> IsFocused(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<bool> { return w.focused; });
    }

    Status SetFocus(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            // The system may refuse the foreground to a process the user is not using; the
            // window is then only activated within the program.
            SetForegroundWindow(w.Handle());
            ::SetFocus(w.Handle());
            return {};
        });
    }

    Status Minimize(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            ShowWindow(w.Handle(), SW_MINIMIZE);
            return {};
        });
    }

    Status Unminimize(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            if (IsIconic(w.Handle())) ShowWindow(w.Handle(), SW_RESTORE);
            return {};
        });
    }

    Result<bool> IsMinimized(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<bool> { return IsIconic(w.Handle()) != FALSE; });
    }

    Status Maximize(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            ShowWindow(w.Handle(), SW_MAXIMIZE);
            return {};
        });
    }

    Status Unmaximize(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            if (IsZoomed(w.Handle())) ShowWindow(w.Handle(), SW_RESTORE);
            return {};
        });
    }

    Status ToggleMaximize(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            ShowWindow(w.Handle(), IsZoomed(w.Handle()) ? SW_RESTORE : SW_MAXIMIZE);
            return {};
        });
    }

    Result<bool> IsMaximized(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<bool> { return IsZoomed(w.Handle()) != FALSE; });
    }

    Status SetFullscreen(const std::string& label, bool fullscreen) override {
        return With(label, [&](NativeWindow& w) -> Status { return SetFullscreenOnMain(w, fullscreen); });
    }

    Result<bool> IsFullscreen(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<bool> { return w.fullscreen; });
    }

    Status SetAlwaysOnTop(const std::string& label, bool onTop) override {
        return With(label, [&](NativeWindow& w) -> Status {
            if (!SetWindowPos(w.Handle(), onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                              SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)) {
                return Err("Failed to change always-on-top of window `" + w.label + "`: " + LastErrorText());
            }
            return {};
        });
    }

    Result<bool> IsAlwaysOnTop(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<bool> {
            return (GetWindowLongPtrW(w.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        });
    }

    Status SetSkipTaskbar(const std::string& label, bool skip) override {
        return With(label, [&](NativeWindow& w) -> Status { return SetSkipTaskbarOnMain(w, skip); });
    }

    Status SetResizable(const std::string& label, bool resizable) override {
        return With(label, [&](NativeWindow& w) -> Status {
            w.resizable = resizable;
            return ChangeStyle(w, WS_THICKFRAME, resizable);
        });
    }

    Status SetMinimizable(const std::string& label, bool minimizable) override {
        return With(label, [&](NativeWindow& w) -> Status { return ChangeStyle(w, WS_MINIMIZEBOX, minimizable); });
    }

    Status SetMaximizable(const std::string& label, bool maximizable) override {
        return With(label, [&](NativeWindow& w) -> Status { return ChangeStyle(w, WS_MAXIMIZEBOX, maximizable); });
    }

    Status SetSize(const std::string& label, WindowSize size) override {
        return With(label, [&](NativeWindow& w) -> Status { return SetInnerSize(w, size); });
    }

    Status SetPosition(const std::string& label, WindowPosition position) override {
        return With(label, [&](NativeWindow& w) -> Status {
            if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
                return Err("Failed to move window `" + w.label + "`: the position is not a number");
            }
            const PhysicalPosition target = position.ToPhysical(dpi::ScaleOfDpi(dpi::DpiOfWindow(w.Handle())));
            if (!SetWindowPos(w.Handle(), nullptr, target.x, target.y, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)) {
                return Err("Failed to move window `" + w.label + "`: " + LastErrorText());
            }
            return {};
        });
    }

    Status Center(const std::string& label) override {
        return With(label, [&](NativeWindow& w) -> Status { return CenterOnMain(w); });
    }

    Result<PhysicalSize> InnerSize(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<PhysicalSize> {
            RECT client{};
            if (!GetClientRect(w.Handle(), &client)) return Err("Failed to read window size: " + LastErrorText());
            return PhysicalSize{client.right - client.left, client.bottom - client.top};
        });
    }

    Result<PhysicalSize> OuterSize(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<PhysicalSize> {
            RECT frame{};
            if (!GetWindowRect(w.Handle(), &frame)) return Err("Failed to read window size: " + LastErrorText());
            return PhysicalSize{frame.right - frame.left, frame.bottom - frame.top};
        });
    }

    Result<PhysicalPosition> InnerPosition(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<PhysicalPosition> {
            POINT origin{0, 0};
            if (!ClientToScreen(w.Handle(), &origin)) {
                return Err("Failed to read window position: " + LastErrorText());
            }
            return PhysicalPosition{origin.x, origin.y};
        });
    }

    Result<PhysicalPosition> OuterPosition(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<PhysicalPosition> {
            RECT frame{};
            if (!GetWindowRect(w.Handle(), &frame)) return Err("Failed to read window position: " + LastErrorText());
            return PhysicalPosition{frame.left, frame.top};
        });
    }

    Result<double> ScaleFactor(const std::string& label) override {
        return With(label,
                    [](NativeWindow& w) -> Result<double> { return dpi::ScaleOfDpi(dpi::DpiOfWindow(w.Handle())); });
    }

    Result<std::optional<MonitorInfo>> CurrentMonitor(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<std::optional<MonitorInfo>> {
            return DescribeMonitor(MonitorFromWindow(w.Handle(), MONITOR_DEFAULTTONULL));
        });
    }

    Result<std::optional<MonitorInfo>> PrimaryMonitor() override {
        return m_caller.Call(
            []() -> Result<std::optional<MonitorInfo>> { return DescribeMonitor(PrimaryMonitorHandle()); });
    }

    Status SetTitle(const std::string& label, const std::string& title) override {
        return With(label, [&](NativeWindow& w) -> Status {
            if (!SetWindowTextW(w.Handle(), Utf8ToWide(title).c_str())) {
                return Err("Failed to set the title of window `" + w.label + "`: " + LastErrorText());
            }
            return {};
        });
    }

    Result<std::string> Title(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<std::string> {
            std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w.Handle())) + 1, L'\0');
            const int length = GetWindowTextW(w.Handle(), text.data(), static_cast<int>(text.size()));
            text.resize(static_cast<std::size_t>(std::max(length, 0)));
            return WideToUtf8(text);
        });
    }

    Status SetIcon(const std::string& label, OwnedIcon icon) override {
        return With(label, [&](NativeWindow& w) -> Status {
            SetIconOnMain(w, std::move(icon));
            return {};
        });
    }

    Status SetIconImage(const std::string& label, const IconImage& image) override {
        return With(label, [&](NativeWindow& w) -> Status {
            auto icon = CreateIconFromImage(image);
            if (!icon) return std::move(icon).takeError();
            SetIconOnMain(w, std::move(icon).value());
            return {};
        });
    }

    Status Close(const std::string& label) override {
        return With(label, [&](NativeWindow& w) -> Status {
            RequestClose(w);
            return {};
        });
    }

    Status Destroy(const std::string& label) override {
        return With(label, [&](NativeWindow& w) -> Status { return DestroyOnMain(w); });
    }

    void Shutdown() override {
        if (!m_loop.IsMainThread()) {
            (void)m_caller.Call([this]() -> Status {
                Shutdown();
                return {};
            });
            return;
        }
        m_shutDown = true;
        std::vector<std::shared_ptr<NativeWindow>> windows;
        for (const auto& [label, window] : m_windows) windows.push_back(window);
        for (const auto& window : windows) {
            CloseWebView(*window);
            window->window.Reset();
        }
        m_windows.clear();
        m_caller.Close();
        m_taskbar.Reset();
        // The browser environment is a COM object of this apartment: released before it ends.
        m_webViews.reset();
        m_com.reset();
    }

    Status StartDragging(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Status {
            const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
            if ((GetAsyncKeyState(button) & 0x8000) == 0) {
                return Err("Failed to start dragging window `" + w.label +
                           "`: the primary mouse button is not pressed");
            }
            POINT cursor{};
            GetCursorPos(&cursor);
            ReleaseCapture();
            // Posted: the system's move loop runs until the button is released, and the call
            // should be answered before that.
            if (!PostMessageW(w.Handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y))) {
                return Err("Failed to start dragging window `" + w.label + "`: " + LastErrorText());
            }
            return {};
        });
    }

    Result<void*> NativeHandle(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<void*> { return static_cast<void*>(w.Handle()); });
    }

    Status Navigate(const std::string& label, const std::string& pageQuery) override {
        return With(label, [&](NativeWindow& w) -> Status {
            if (!w.webView) return NoWebView(w);
            if (auto navigated = w.webView->Navigate(pageQuery); !navigated) return navigated;
            PublishListing();
            return {};
        });
    }

    Result<std::string> PageAddress(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<std::string> {
            if (!w.webView) return NoWebView(w);
            return w.webView->Address();
        });
    }

    Status Eval(const std::string& label, const std::string& script) override {
        return With(label, [&](NativeWindow& w) -> Status {
            if (!w.webView) return NoWebView(w);
            return w.webView->Eval(script);
        });
    }

    Status AddInitScript(const std::string& label, const std::string& script) override {
        return With(label, [&](NativeWindow& w) -> Status {
            if (!w.webView) return NoWebView(w);
            w.webView->AddInitScript(script);
            return {};
        });
    }

    Result<bool> IsPageConnected(const std::string& label) override {
        return With(label, [](NativeWindow& w) -> Result<bool> { return w.webView && w.webView->IsPageConnected(); });
    }

    Result<SubscriptionId> Subscribe(const std::string& label, WindowEventHandler handler) override {
        return With(label, [&](NativeWindow& w) -> Result<SubscriptionId> {
            return m_events.Add(w.label, std::move(handler));
        });
    }

    void Unsubscribe(SubscriptionId id) override { m_events.Remove(id); }

private:
    static Error NoWebView(const NativeWindow& w) { return Err("Window `" + w.label + "` has no web view any more"); }

    template <class F>
    auto With(const std::string& label, F fn) -> std::invoke_result_t<F&, NativeWindow&> {
        using R = std::invoke_result_t<F&, NativeWindow&>;
        return m_caller.Call([&]() -> R {
            CheckOnMainThread(m_loop, __func__);
            const auto it = m_windows.find(label);
            if (it == m_windows.end() || !it->second->Handle()) return R(WindowNotFound(label));
            // Held for the call: the operation may destroy the window.
            const std::shared_ptr<NativeWindow> window = it->second;
            return fn(*window);
        });
    }

    Status CreateOnMain(WindowOptions options) {
        CheckOnMainThread(m_loop, __func__);
        const std::string label = options.label;
        if (!IsValidLabel(label)) {
            return Err("Failed to create window `" + label +
                       "`: a label is 1 to 128 letters, digits, '-', '_', '/' "
                       "or ':'");
        }
        if (m_shutDown) return Err("Failed to create window `" + label + "`: the program is shutting down");
        if (m_windows.count(label)) return Err("Failed to create window `" + label + "`: the label is in use");
        if (!IsUsableSize(options.innerSize) || (options.minInnerSize && !IsUsableSize(*options.minInnerSize)) ||
            (options.maxInnerSize && !IsUsableSize(*options.maxInnerSize))) {
            return Err("Failed to create window `" + label + "`: a size is not a positive number of pixels");
        }

        auto window = std::make_shared<NativeWindow>();
        window->label = label;
        window->manager = this;
        window->decorations = options.decorations;
        window->resizable = options.resizable;
        window->minInnerSize = options.minInnerSize;
        window->maxInnerSize = options.maxInnerSize;

        if (options.onEvent) m_events.Add(label, std::move(options.onEvent));
        auto failed = [&](std::string message) -> Status {
            window->window.Reset();
            m_windows.erase(label);
            m_events.RemoveLabel(label);
            return Err("Failed to create window `" + label + "`: " + message);
        };

        DWORD style = WS_CLIPCHILDREN | WS_SYSMENU;
        style |= options.decorations ? (WS_OVERLAPPED | WS_CAPTION) : WS_POPUP;
        if (options.resizable) style |= WS_THICKFRAME;
        if (options.minimizable) style |= WS_MINIMIZEBOX;
        if (options.maximizable) style |= WS_MAXIMIZEBOX;
        DWORD exStyle = options.skipTaskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
        if (options.alwaysOnTop) exStyle |= WS_EX_TOPMOST;
        if (options.transparent) exStyle |= WS_EX_LAYERED;

        // A first guess on the primary monitor; the size is set again below at the window's
        // own DPI, which is only known once it exists.
        const UINT guessDpi = dpi::DpiOfMonitor(PrimaryMonitorHandle());
        PhysicalPosition origin{CW_USEDEFAULT, CW_USEDEFAULT};
        if (options.position && !options.centered) origin = options.position->ToPhysical(dpi::ScaleOfDpi(guessDpi));
        const PhysicalSize inner = options.innerSize.ToPhysical(dpi::ScaleOfDpi(guessDpi));
        const RECT outer = OuterRect(inner, style, exStyle, options.decorations, guessDpi);

        const HWND hwnd = CreateWindowExW(exStyle, kWindowClass, Utf8ToWide(options.title).c_str(), style, origin.x,
                                          origin.y, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                          nullptr, GetModuleHandleW(nullptr), window.get());
        if (!hwnd) return failed(LastErrorText());
        m_windows.emplace(label, window);

        if (options.transparent && !SetLayeredWindowAttributes(hwnd, kTransparentKey, 255, LWA_COLORKEY)) {
            return failed("transparency: " + LastErrorText());
        }
        if (auto sized = SetInnerSize(*window, options.innerSize); !sized) return failed(sized.error());
        if (options.centered) {
            if (auto centered = CenterOnMain(*window); !centered) return failed(centered.error());
        }
        if (options.icon) {
            auto icon = CreateIconFromImage(*options.icon);
            if (!icon) return failed(icon.error());
            SetIconOnMain(*window, std::move(icon).value());
        }

        WebViewOptions webViewOptions = options.webView;
        webViewOptions.transparentBackground = options.transparent;
        auto webView = m_webViews ? m_webViews->Create(label, hwnd, webViewOptions)
                                  : Result<std::unique_ptr<WebView>>(Err("no web views"));
        if (!webView) return failed("web view: " + webView.error());
        window->webView = std::move(webView).value();
        std::weak_ptr<NativeWindow> weak = window;
        window->webView->SetPageLoadHandler([this, weak](const PageLoadEvent& page) {
            const auto target = weak.lock();
            if (!target || !target->Handle()) return;
            WindowEvent event;
            event.kind = WindowEventKind::PageLoad;
            event.label = target->label;
            event.pageLoad = page;
            m_events.Dispatch(event);
            PublishListing();
        });
        window->webView->SetContentWindowsHandler([this, weak] {
            const auto target = weak.lock();
            if (!target || !target->Handle()) return;
            WindowEvent event;
            event.kind = WindowEventKind::ContentAttached;
            event.label = target->label;
            m_events.Dispatch(event);
        });
        for (auto& script : options.initScripts) window->webView->AddInitScript(std::move(script));
        if (auto navigated = window->webView->Navigate(options.pageQuery); !navigated) {
            return failed(navigated.error());
        }

        if (options.visible) ShowWindow(hwnd, options.focus ? SW_SHOW : SW_SHOWNA);
        PublishListing();
        return {};
    }

    static RECT OuterRect(PhysicalSize inner, DWORD style, DWORD exStyle, bool decorations, UINT dpi) {
        RECT rect{0, 0, inner.width, inner.height};
        // An undecorated window's client area is the whole window (see WM_NCCALCSIZE).
        if (decorations) dpi::AdjustRectForDpi(rect, style, exStyle, dpi);
        return rect;
    }

    RECT OuterRectOf(NativeWindow& w, PhysicalSize inner) const {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(w.Handle(), GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(w.Handle(), GWL_EXSTYLE));
        return OuterRect(inner, style, exStyle, w.decorations && !w.fullscreen, dpi::DpiOfWindow(w.Handle()));
    }

    // The inner size limits at the window's current scale; nothing for an unset one.
    std::pair<std::optional<PhysicalSize>, std::optional<PhysicalSize>> Limits(NativeWindow& w) const {
        const double scale = dpi::ScaleOfDpi(dpi::DpiOfWindow(w.Handle()));
        std::optional<PhysicalSize> low;
        std::optional<PhysicalSize> high;
        if (w.minInnerSize) low = w.minInnerSize->ToPhysical(scale);
        if (w.maxInnerSize) high = w.maxInnerSize->ToPhysical(scale);
        return {low, high};
    }

    Status SetInnerSize(NativeWindow& w, const WindowSize& size) {
        if (!IsUsableSize(size)) {
            return Err("Failed to resize window `" + w.label + "`: the size is not a positive number of pixels");
        }
        PhysicalSize inner = size.ToPhysical(dpi::ScaleOfDpi(dpi::DpiOfWindow(w.Handle())));
        const auto [low, high] = Limits(w);
        if (high) inner = {std::min(inner.width, high->width), std::min(inner.height, high->height)};
        if (low) inner = {std::max(inner.width, low->width), std::max(inner.height, low->height)};
        const RECT outer = OuterRectOf(w, inner);
        if (!SetWindowPos(w.Handle(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)) {
            return Err("Failed to resize window `" + w.label + "`: " + LastErrorText());
        }
        return {};
    }

    Status CenterOnMain(NativeWindow& w) {
        const auto monitor = DescribeMonitor(MonitorFromWindow(w.Handle(), MONITOR_DEFAULTTONEAREST));
        if (!monitor) return Err("Failed to centre window `" + w.label + "`: it is on no monitor");
        RECT frame{};
        if (!GetWindowRect(w.Handle(), &frame))
            return Err("Failed to centre window `" + w.label + "`: " + LastErrorText());
        const int x = monitor->workAreaPosition.x + (monitor->workAreaSize.width - (frame.right - frame.left)) / 2;
        const int y = monitor->workAreaPosition.y + (monitor->workAreaSize.height - (frame.bottom - frame.top)) / 2;
        if (!SetWindowPos(w.Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
            return Err("Failed to centre window `" + w.label + "`: " + LastErrorText());
        }
        return {};
    }

    Status ChangeStyle(NativeWindow& w, LONG_PTR bits, bool on) {
        const LONG_PTR style = GetWindowLongPtrW(w.Handle(), GWL_STYLE);
        const LONG_PTR changed = on ? (style | bits) : (style & ~bits);
        if (changed == style) return {};
        SetLastError(0);
        if (!SetWindowLongPtrW(w.Handle(), GWL_STYLE, changed) && GetLastError() != 0) {
            return Err("Failed to change the style of window `" + w.label + "`: " + LastErrorText());
        }
        SetWindowPos(w.Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return {};
    }

    Status SetSkipTaskbarOnMain(NativeWindow& w, bool skip) {
        const LONG_PTR exStyle = GetWindowLongPtrW(w.Handle(), GWL_EXSTYLE);
        const LONG_PTR changed = skip ? ((exStyle | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW)
                                      : ((exStyle | WS_EX_APPWINDOW) & ~WS_EX_TOOLWINDOW);
        SetLastError(0);
        if (!SetWindowLongPtrW(w.Handle(), GWL_EXSTYLE, changed) && GetLastError() != 0) {
            return Err("Failed to change the taskbar button of window `" + w.label + "`: " + LastErrorText());
        }
        SetWindowPos(w.Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // The taskbar reads the style only when a window is shown; a visible window's button
        // is added or removed through the taskbar list. Without it the style takes effect at
        // the next show.
        if (IsWindowVisible(w.Handle())) {
            if (ITaskbarList* taskbar = Taskbar()) {
                const HRESULT result = skip ? taskbar->DeleteTab(w.Handle()) : taskbar->AddTab(w.Handle());
                if (FAILED(result)) {
                    return Err("Failed to change the taskbar button of window `" + w.label +
                               "`: " + ErrorText(std::error_code(static_cast<int>(result), std::system_category())));
                }
            }
        }
        return {};
    }

    ITaskbarList* Taskbar() {
        if (m_taskbar || m_taskbarUnavailable) return m_taskbar.Get();
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                    m_taskbar.Out())) ||
            !m_taskbar || FAILED(m_taskbar->HrInit())) {
            m_taskbar.Reset();
            m_taskbarUnavailable = true;
        }
        return m_taskbar.Get();
    }

    Status SetFullscreenOnMain(NativeWindow& w, bool fullscreen) {
        const HWND hwnd = w.Handle();
        if (fullscreen == w.fullscreen) return {};
        if (fullscreen) {
            const auto monitor = DescribeMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
            if (!monitor) return Err("Failed to make window `" + w.label + "` full screen: it is on no monitor");
            w.savedStyle = GetWindowLongPtrW(hwnd, GWL_STYLE);
            w.savedExStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
            GetWindowRect(hwnd, &w.savedFrame);
            w.savedMaximized = IsZoomed(hwnd) != FALSE;
            w.savedPlacement.length = sizeof(w.savedPlacement);
            GetWindowPlacement(hwnd, &w.savedPlacement);
            w.fullscreen = true;
            SetWindowLongPtrW(hwnd, GWL_STYLE, (w.savedStyle & ~(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP);
            if (!SetWindowPos(hwnd, nullptr, monitor->position.x, monitor->position.y, monitor->size.width,
                              monitor->size.height,
                              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED)) {
                return Err("Failed to make window `" + w.label + "` full screen: " + LastErrorText());
            }
            return {};
        }
        w.fullscreen = false;
        SetWindowLongPtrW(hwnd, GWL_STYLE, w.savedStyle);
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE, w.savedExStyle);
        // A placement carries a show command, which would show a hidden window: it is used
        // only to bring a visible window back to its maximised state.
        if (w.savedMaximized && IsWindowVisible(hwnd)) {
            SetWindowPlacement(hwnd, &w.savedPlacement);
            SetWindowPos(
                hwnd, nullptr, 0, 0, 0, 0,
                SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
            return {};
        }
        const RECT& frame = w.savedFrame;
        if (!SetWindowPos(hwnd, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED)) {
            return Err("Failed to leave full screen in window `" + w.label + "`: " + LastErrorText());
        }
        return {};
    }

    void SetIconOnMain(NativeWindow& w, OwnedIcon icon) {
        const auto handle = reinterpret_cast<LPARAM>(icon.Get());
        SendMessageW(w.Handle(), WM_SETICON, ICON_BIG, handle);
        SendMessageW(w.Handle(), WM_SETICON, ICON_SMALL, handle);
        // The window no longer shows the old icon; taking the new one over destroys it.
        w.icon = std::move(icon);
    }

    void RequestClose(NativeWindow& w) {
        CloseRequest request;
        WindowEvent event;
        event.kind = WindowEventKind::CloseRequested;
        event.label = w.label;
        event.closeRequest = &request;
        m_events.Dispatch(event);
        if (!w.Handle() || request.Prevented()) return;  // a handler may have destroyed it already
        if (w.webView && w.webView->HandlesCloseRequests()) {
            // The page decides, and destroys the window itself when it agrees.
            w.webView->SendWindowEvent("close-requested", json::object());
            return;
        }
        if (auto destroyed = DestroyOnMain(w); !destroyed) {
            std::fprintf(stderr, "Warning: %s\n", destroyed.error().c_str());
        }
    }

    // The web view lets go of what it holds in the window before the window goes: an embedded
    // browser's objects are released while their parent window still exists.
    static void CloseWebView(NativeWindow& w) {
        if (w.webView) w.webView->Close();
    }

    Status DestroyOnMain(NativeWindow& w) {
        CloseWebView(w);
        if (!win32::DestroyNow(w.window)) {
            return Err("Failed to destroy window `" + w.label + "`: " + LastErrorText());
        }
        return {};
    }

    void PublishListing() {
        if (!m_listing) return;
        std::vector<WindowListEntry> entries;
        for (const auto& [label, window] : m_windows) {
            if (!window->Handle()) continue;
            entries.push_back({label, window->webView ? window->webView->Address() : std::string(),
                               IsWindowVisible(window->Handle()) != FALSE, IsIconic(window->Handle()) != FALSE,
                               window->focused, window->webView && window->webView->IsPageConnected()});
        }
        if (auto written = m_listing->Write(std::move(entries)); !written) {
            std::fprintf(stderr, "Warning: %s\n", written.error().c_str());
        }
    }

    void Dispatch(WindowEvent event) { m_events.Dispatch(event); }

    static void SendToPage(NativeWindow& w, std::string_view name, const json& payload) {
        if (w.webView) w.webView->SendWindowEvent(name, payload);
    }

    int ResizeBorder(HWND hwnd) const {
        const UINT dpi = dpi::DpiOfWindow(hwnd);
        return dpi::SystemMetricForDpi(SM_CXFRAME, dpi) + dpi::SystemMetricForDpi(SM_CXPADDEDBORDER, dpi);
    }

    LRESULT HandleMessage(NativeWindow& w, HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
        switch (message) {
            case WM_NCCALCSIZE:
                if (!w.decorations && wp == FALSE) return 0;  // the proposed rectangle is the client area
                if (!w.decorations) {
                    // No frame and no title bar: the client area is the whole window. A maximised
                    // window hangs its sizing border over the monitor's edge; keep that part out.
                    if (IsZoomed(hwnd) && !w.fullscreen) {
                        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
                        const int border = ResizeBorder(hwnd);
                        params->rgrc[0].left += border;
                        params->rgrc[0].top += border;
                        params->rgrc[0].right -= border;
                        params->rgrc[0].bottom -= border;
                    }
                    return 0;
                }
                break;
            case WM_NCHITTEST:
                if (!w.decorations) return HitTest(w, hwnd, lp);
                break;
            case WM_NCACTIVATE:
                // -1: activation changes do not repaint a frame that this window does not have.
                if (!w.decorations) return DefWindowProcW(hwnd, message, wp, -1);
                break;
            case WM_GETMINMAXINFO: {
                auto* info = reinterpret_cast<MINMAXINFO*>(lp);
                if (w.fullscreen) break;
                const auto [low, high] = Limits(w);
                if (low) {
                    const RECT outer = OuterRectOf(w, *low);
                    info->ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
                }
                if (high) {
                    const RECT outer = OuterRectOf(w, *high);
                    info->ptMaxTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
                }
                return 0;
            }
            case WM_ERASEBKGND: {
                RECT client{};
                GetClientRect(hwnd, &client);
                const bool transparent = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
                FillRect(reinterpret_cast<HDC>(wp), &client,
                         transparent ? static_cast<HBRUSH>(m_keyBrush.Get()) : GetSysColorBrush(COLOR_WINDOW));
                return 1;
            }
            case WM_ACTIVATE: {
                const bool focused = LOWORD(wp) != WA_INACTIVE;
                if (focused != w.focused) {
                    w.focused = focused;
                    WindowEvent event;
                    event.kind = WindowEventKind::FocusChanged;
                    event.label = w.label;
                    event.focused = focused;
                    Dispatch(event);
                    SendToPage(w, "focus-changed", json{{"focused", focused}});
                    PublishListing();
                }
                break;
            }
            case WM_MOVE: {
                RECT frame{};
                GetWindowRect(hwnd, &frame);
                WindowEvent event;
                event.kind = WindowEventKind::Moved;
                event.label = w.label;
                event.position = {frame.left, frame.top};
                Dispatch(event);
                SendToPage(w, "moved", json{{"x", frame.left}, {"y", frame.top}});
                if (w.webView) w.webView->HostMoved();
                return 0;
            }
            case WM_SIZE: {
                const PhysicalSize inner{LOWORD(lp), HIWORD(lp)};
                if (w.webView) w.webView->HostResized(inner);
                WindowEvent event;
                event.kind = WindowEventKind::Resized;
                event.label = w.label;
                event.size = inner;
                Dispatch(event);
                SendToPage(w, "resized", json{{"width", inner.width}, {"height", inner.height}});
                const bool minimized = wp == SIZE_MINIMIZED;
                if (minimized != w.minimized) {
                    w.minimized = minimized;
                    if (w.webView) w.webView->HostVisibilityChanged(!minimized && IsWindowVisible(hwnd));
                    PublishListing();
                }
                return 0;
            }
            case WM_WINDOWPOSCHANGED: {
                const auto* position = reinterpret_cast<const WINDOWPOS*>(lp);
                const bool visibilityChanged = (position->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0;
                // The default handling sends WM_SIZE and WM_MOVE.
                const LRESULT result = DefWindowProcW(hwnd, message, wp, lp);
                if (visibilityChanged) {
                    if (w.webView)
                        w.webView->HostVisibilityChanged((position->flags & SWP_SHOWWINDOW) != 0 && !IsIconic(hwnd));
                    PublishListing();
                }
                return result;
            }
            case WM_DPICHANGED: {
                const UINT dpi = LOWORD(wp);
                const auto* suggested = reinterpret_cast<const RECT*>(lp);
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
                RECT client{};
                GetClientRect(hwnd, &client);
                WindowEvent event;
                event.kind = WindowEventKind::ScaleFactorChanged;
                event.label = w.label;
                event.scaleFactor = dpi::ScaleOfDpi(dpi);
                event.size = {client.right, client.bottom};
                Dispatch(event);
                SendToPage(
                    w, "scale-changed",
                    json{{"scaleFactor", event.scaleFactor}, {"width", client.right}, {"height", client.bottom}});
                return 0;
            }
            case WM_SETFOCUS:
                if (w.webView) w.webView->FocusContent();
                return 0;
            case WM_CLOSE:
                RequestClose(w);
                return 0;
            case WM_DESTROY: {
                WindowEvent event;
                event.kind = WindowEventKind::Destroyed;
                event.label = w.label;
                Dispatch(event);
                SendToPage(w, "destroyed", json::object());
                return 0;
            }
            case WM_NCDESTROY: {
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                w.window.Release();  // the system has destroyed it
                w.webView.reset();
                w.icon.Reset();
                const auto it = m_windows.find(w.label);
                if (it != m_windows.end() && it->second.get() == &w) m_windows.erase(it);
                m_events.RemoveLabel(w.label);
                PublishListing();
                return DefWindowProcW(hwnd, message, wp, lp);
            }
            default:
                break;
        }
        return DefWindowProcW(hwnd, message, wp, lp);
    }

    LRESULT HitTest(NativeWindow& w, HWND hwnd, LPARAM lp) const {
        if (!w.resizable || IsZoomed(hwnd) || w.fullscreen) return HTCLIENT;
        RECT frame{};
        GetWindowRect(hwnd, &frame);
        // Signed: on a monitor left of or above the primary one, coordinates are negative.
        const POINT point{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        const int border = ResizeBorder(hwnd);
        const bool left = point.x < frame.left + border;
        const bool right = point.x >= frame.right - border;
        const bool top = point.y < frame.top + border;
        const bool bottom = point.y >= frame.bottom - border;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
        return HTCLIENT;
    }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) noexcept {
        try {
            if (message == WM_NCCREATE) {
                auto* window = static_cast<NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
                window->window.Reset(hwnd);
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
                return DefWindowProcW(hwnd, message, wp, lp);
            }
            auto* window = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (!window) return DefWindowProcW(hwnd, message, wp, lp);
            const std::shared_ptr<NativeWindow> keep = window->shared_from_this();
            return window->manager->HandleMessage(*window, hwnd, message, wp, lp);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Warning: Failed to handle window message %u: %s\n", message, e.what());
        } catch (...) {
            std::fprintf(stderr, "Warning: Failed to handle window message %u\n", message);
        }
        // WM_CLOSE by default destroys the window, which a failed close handler did not decide.
        return message == WM_CLOSE ? 0 : DefWindowProcW(hwnd, message, wp, lp);
    }

    MainLoop& m_loop;
    MainThreadCaller m_caller;
    std::unique_ptr<WebViewFactory> m_webViews;
    std::unique_ptr<win32::ScopedComInit> m_com;
    win32::ComPtr<ITaskbarList> m_taskbar;
    bool m_taskbarUnavailable = false;
    win32::UniqueGdiObject m_keyBrush;
    std::optional<WindowListFile> m_listing;
    WindowEventHub m_events;
    std::map<std::string, std::shared_ptr<NativeWindow>> m_windows;
    bool m_shutDown = false;
};

}  // namespace

std::shared_ptr<WindowManager> CreateWin32WindowManager(MainLoop& loop, std::unique_ptr<WebViewFactory> webViews) {
    return std::make_shared<Win32WindowManager>(loop, std::move(webViews));
}

Result<HWND> WindowHandle(WindowManager& windows, const std::string& label) {
    auto handle = windows.NativeHandle(label);
    if (!handle) return std::move(handle).takeError();
    return static_cast<HWND>(*handle);
}

}  // namespace pinnacove::framework
