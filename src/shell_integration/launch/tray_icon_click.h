#pragma once
// Clicking an application's notification-area icon the way a user would: find its button in
// the taskbar through UI Automation, check that it stays where the shell says the icon is,
// invoke it, follow it into the overflow area when it moves there, and as the last resort send
// a synthetic double-click at it. The steps are portable and see UI Automation, the icon
// rectangle, the cursor and SendInput only through TrayPlatform, so they are tested under a
// fake clock; the Win32 side declares the few UI Automation interfaces it calls itself.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell_integration/launch/poll.h"
#include "shell_integration/launch/running_app.h"

namespace pinnacove::launch {

// One UI Automation element, released when its owner is dropped.
class UiaElement {
public:
    virtual ~UiaElement() = default;
};
using UiaElementPtr = std::unique_ptr<UiaElement>;

// The UI Automation object of one click (IUIAutomation and what its elements answer).
class UiAutomation {
public:
    virtual ~UiAutomation() = default;
    virtual UiaElementPtr ElementFromPoint(std::int32_t x, std::int32_t y) = 0;
    virtual UiaElementPtr ElementFromHandle(WindowHandle window) = 0;
    // The parent in the control view; null at the root or on failure.
    virtual UiaElementPtr ControlViewParent(const UiaElement& element) = 0;
    // FindAll of the descendants whose invoke pattern is available; null entries stand for
    // elements GetElement could not give. Empty when any step fails.
    virtual std::vector<UiaElementPtr> FindInvokableDescendants(const UiaElement& root) = 0;
    virtual std::optional<ScreenRect> BoundingRect(const UiaElement& element) = 0;
    virtual std::optional<std::string> Name(const UiaElement& element) = 0;
    virtual std::optional<bool> IsOffscreen(const UiaElement& element) = 0;
    // GetCurrentPattern(Invoke) and QueryInterface succeed (the pattern is released at once).
    virtual bool HasInvokePattern(const UiaElement& element) = 0;
    // The invoke pattern's Invoke; false when there is no pattern or Invoke fails.
    virtual bool Invoke(const UiaElement& element) = 0;
    // CompareElements succeeded and says they are the same element.
    virtual bool SameElement(const UiaElement& a, const UiaElement& b) = 0;
};

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct VirtualScreen {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One mouse INPUT record: absolute coordinates 0..65535 over the virtual desktop and its flags.
struct MouseInputRecord {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t flags = 0;
    bool operator==(const MouseInputRecord&) const = default;
};

inline constexpr std::uint32_t kMoveAbsolute = 0xC001;  // MOVE | VIRTUALDESK | ABSOLUTE
inline constexpr std::uint32_t kLeftDown = 0xC003;      // as above with LEFTDOWN
inline constexpr std::uint32_t kLeftUp = 0xC005;        // as above with LEFTUP

// What the click needs of the system besides UI Automation elements.
class TrayPlatform {
public:
    virtual ~TrayPlatform() = default;
    // SetThreadDpiAwarenessContext(PER_MONITOR_AWARE_V2): true when there was a previous
    // context to restore (the previous one is kept by the platform).
    virtual bool EnterPerMonitorDpi() = 0;
    virtual void RestoreDpi() = 0;
    // CoInitializeEx(COINIT_APARTMENTTHREADED) and its undoing.
    virtual std::int32_t CoInitialize() = 0;
    virtual void CoUninitialize() = 0;
    // CoCreateInstance(CUIAutomation); null on failure.
    virtual std::unique_ptr<UiAutomation> CreateAutomation() = 0;
    virtual std::optional<ScreenRect> IconRect(const TrayIconRef& icon) = 0;
    virtual WindowHandle FindWindowByClass(const char* className) = 0;
    virtual std::optional<ScreenPoint> CursorPos() = 0;
    virtual VirtualScreen Screen() = 0;
    // One SendInput call; the number of inputs inserted.
    virtual std::uint32_t SendMouseInputs(const std::array<MouseInputRecord, 6>& inputs) = 0;
};

TrayPlatform& SystemTrayPlatform();

inline constexpr std::int32_t kComChangedMode = static_cast<std::int32_t>(0x80010106);  // RPC_E_CHANGED_MODE

// A screen coordinate as SendInput's absolute value over an extent of `extent` pixels from
// `origin`: (v - origin) * 65535 / (extent - 1) in 64 bits, 0 when extent <= 1.
std::int32_t AbsoluteCoordinate(std::int32_t value, std::int32_t origin, std::int32_t extent);
// The six inputs of the double-click at `target`, the pointer put back at `home` last.
std::array<MouseInputRecord, 6> DoubleClickInputs(ScreenPoint target, ScreenPoint home, const VirtualScreen& screen);

struct TaskbarButton {
    std::string name;
    UiaElementPtr element;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The steps, for tests; ClickTrayIcon drives them.
// Takes `element` only when it matches; otherwise leaves it with the caller.
std::optional<TaskbarButton> MatchButton(UiAutomation& uia, UiaElementPtr&& element, std::int32_t left,
                                         std::int32_t top);
std::optional<TaskbarButton> ElementAtIcon(UiAutomation& uia, const ScreenRect& icon);
std::vector<TaskbarButton> FindInvokableButtons(UiAutomation& uia, WindowHandle window, std::int32_t left,
                                                std::int32_t top);
std::optional<TaskbarButton> PickButtonByName(std::vector<TaskbarButton> buttons, const std::string& stem);

ClickOutcome ClickTrayIcon(RevealContext& context, TrayPlatform& platform);

}  // namespace pinnacove::launch
