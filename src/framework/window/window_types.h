#pragma once
// Plain values that describe windows: sizes and positions in logical or physical pixels,
// monitors, the options a window is created with and the events it reports. Nothing here
// touches the operating system, so the same types serve the Win32 windows and the tests.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "base/win32/handles.h"
#else
#include "base/unique_resource.h"
#endif

namespace pinnacove::framework {

// Physical pixels are device pixels; logical pixels are physical divided by the scale factor
// of the window's monitor (96 DPI = scale 1).
enum class PixelUnit { Logical, Physical };

struct PhysicalSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct WindowSize {
    double width = 0;
    double height = 0;
    PixelUnit unit = PixelUnit::Logical;

    PhysicalSize ToPhysical(double scaleFactor) const {
        if (unit == PixelUnit::Physical) {
            return {static_cast<std::int32_t>(std::lround(width)), static_cast<std::int32_t>(std::lround(height))};
        }
        return {static_cast<std::int32_t>(std::lround(width * scaleFactor)),
                static_cast<std::int32_t>(std::lround(height * scaleFactor))};
    }
};

struct WindowPosition {
    double x = 0;
    double y = 0;
    PixelUnit unit = PixelUnit::Logical;

    PhysicalPosition ToPhysical(double scaleFactor) const {
        if (unit == PixelUnit::Physical) {
            return {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
        }
        return {static_cast<std::int32_t>(std::lround(x * scaleFactor)),
                static_cast<std::int32_t>(std::lround(y * scaleFactor))};
    }
};

struct MonitorInfo {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    // The monitor minus the taskbar and docked tool bars.
    PhysicalPosition workAreaPosition;
    PhysicalSize workAreaSize;
    double scaleFactor = 1.0;
};

// A window icon picture: `rgba` holds width * height pixels, 4 bytes each, row by row.
struct IconImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The owner of a native icon (an HICON on Windows, destroyed when dropped). Off Windows there
// are no native icons: the portable window managers of the tests only ever hold empty ones.
#ifdef _WIN32
using OwnedIcon = win32::UniqueHIcon;
#else
inline void DropNativeIcon(void*) noexcept {}
using OwnedIcon = UniqueResource<void*, &DropNativeIcon>;
#endif

enum class PageLoadStage { Started, Finished };

struct PageLoadEvent {
    PageLoadStage stage = PageLoadStage::Started;
    std::string url;
};

// Handed to close-request handlers; a handler that calls Prevent() keeps the window.
class CloseRequest {
public:
    void Prevent() noexcept { m_prevented = true; }
    bool Prevented() const noexcept { return m_prevented; }

private:
    bool m_prevented = false;
};

enum class WindowEventKind {
    FocusChanged,        // `focused`
    ScaleFactorChanged,  // `scaleFactor`, and `size`: the new inner size
    Moved,               // `position`: the new outer position
    Resized,             // `size`: the new inner size
    CloseRequested,      // `closeRequest`
    Destroyed,
    PageLoad,  // `pageLoad`
    // The web view's own child windows exist now (an embedded browser makes them only once it
    // has started); whoever registers something on them does so again.
    ContentAttached,
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::FocusChanged;
    std::string label;
    bool focused = false;
    double scaleFactor = 1.0;
    PhysicalPosition position;
    PhysicalSize size;
    PageLoadEvent pageLoad;
    CloseRequest* closeRequest = nullptr;
};

using WindowEventHandler = std::function<void(const WindowEvent&)>;

// What an embedded browser in the window allows the page; the loopback web view, whose page an
// outside browser shows, has nothing to apply them to. The defaults are the browser's own.
struct WebViewOptions {
    // The browser's own background is fully transparent (red, green, blue and alpha 0) over a
    // transparent window; set from WindowOptions::transparent.
    bool transparentBackground = false;
    // Files dropped on the page reach the browser's own drop handling; off when a native drop
    // target of the program takes them instead.
    bool externalDrop = true;
    bool devTools = true;
    // The browser may throttle the page's timers and rendering while the window is hidden or
    // minimised; off keeps the page running at full speed.
    bool backgroundThrottling = true;
};

struct WindowOptions {
    std::string label;
    // The query of the window's page ("page=settings&tab=ai"); empty for the launchpad. A
    // window only ever shows the program's own page.
    std::string pageQuery;
    std::string title;
    WindowSize innerSize{800, 600, PixelUnit::Logical};
    std::optional<WindowSize> minInnerSize;
    std::optional<WindowSize> maxInnerSize;
    // Outer position; ignored when `centered`.
    std::optional<WindowPosition> position;
    bool centered = false;
    bool visible = false;
    bool focus = true;  // take the focus when shown at creation
    // Without decorations the window has no title bar and no frame; a resizable one keeps
    // an invisible sizing border.
    bool decorations = true;
    bool transparent = false;
    bool skipTaskbar = false;
    bool alwaysOnTop = false;
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    std::optional<IconImage> icon;
    // Scripts that run in the page's top frame at the start of every page load.
    std::vector<std::string> initScripts;
    WebViewOptions webView;
    // Subscribed before the window exists, so it also hears the events of its creation.
    WindowEventHandler onEvent;
};

}  // namespace pinnacove::framework
