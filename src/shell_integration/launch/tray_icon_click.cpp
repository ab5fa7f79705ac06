/*
 * Activates an app's notification-area icon through UI Automation and reports whether that brought
 * a window forward. A ClickSession finds the button at the icon's rectangle, checks that it holds
 * still, invokes it and polls for the reveal. If the icon moves meanwhile, the search goes on in
 * the overflow area under a deadline counted from the first invoke. When invoking shows nothing, a
 * real double-click is sent as mouse input, but only after the position has been checked again.
 * The steps share the session's automation object and the caller's context, whose timer records
 * how far the click got.
 */
#include "shell_integration/launch/tray_icon_click.h"

#include <cstdlib>

#include "base/unicode.h"

namespace pinnacove::launch {

namespace {

constexpr std::int32_t kPositionSlack = 4;  // pixels; a difference of 4 passes, 5 fails
constexpr Millis kPoll(20);
constexpr Millis kOverflowWindowsAfter(250);
// Two sightings further apart than this do not confirm each other, even when they are the same
// element.
constexpr Millis kStableWithin(80);

// The difference is taken in 64 bits, since two 32-bit coordinates far apart could overflow a
// 32-bit subtraction.
bool Near(std::int32_t a, std::int32_t b) {
    return std::llabs(std::int64_t(a) - b) <= kPositionSlack;
}

// The sum is taken in 64 bits and halved towards zero: left 100 and right 125 give 112.
ScreenPoint Centre(const ScreenRect& rect) {
    return {static_cast<std::int32_t>((std::int64_t(rect.left) + rect.right) / 2),
            static_cast<std::int32_t>((std::int64_t(rect.top) + rect.bottom) / 2)};
}

ScreenRect RectOf(const TaskbarButton& button) {
    return {button.left, button.top, button.right, button.bottom};
}

// The whole of one click: the DPI setting, the apartment and the automation object, undone on
// every way out.
class ClickSession {
public:
    ClickSession(RevealContext& context, TrayPlatform& platform) : m_context(context), m_platform(platform) {}
    ~ClickSession() {
        // The automation object has to be released while the apartment still exists. Left to the
        // member's own destructor, it would go only after CoUninitialize.
        m_uia.reset();
        if (m_comInitialized) m_platform.CoUninitialize();
        if (m_dpiChanged) m_platform.RestoreDpi();
    }
    // A copy would undo the apartment and the DPI setting a second time.
    ClickSession(const ClickSession&) = delete;
    ClickSession& operator=(const ClickSession&) = delete;

    ClickOutcome Run();

private:
    void Mark(const std::string& step) { m_context.timer.Mark(step); }
    std::optional<ScreenRect> IconRect() { return m_platform.IconRect(*m_context.app_windows.tray_icon); }
    const std::string& Stem() const { return m_context.app_windows.tray_icon->stem; }
    std::optional<TaskbarButton> FindInWindow(const char* className, const ScreenRect& icon);

    ClickOutcome RevealFromOverflow(Instant deadline);
    ClickOutcome DoubleClickIcon(const TaskbarButton& button);

    RevealContext& m_context;
    TrayPlatform& m_platform;
    std::unique_ptr<UiAutomation> m_uia;
    bool m_comInitialized = false;
    bool m_dpiChanged = false;
};

ClickOutcome ClickSession::Run() {
    // Comes before any rectangle is read, so that the icon, element and cursor positions of this
    // click are all taken under the same DPI setting.
    m_dpiChanged = m_platform.EnterPerMonitorDpi();
    const std::int32_t init = m_platform.CoInitialize();
    // S_OK and S_FALSE are ours to undo; RPC_E_CHANGED_MODE is someone else's apartment, used as it is.
    m_comInitialized = init == 0 || init == 1;
    if (!m_comInitialized && init != kComChangedMode) return ClickOutcome::kFailed;
    m_uia = m_platform.CreateAutomation();
    if (!m_uia) return ClickOutcome::kFailed;
    Mark("uia_init");

    const std::optional<ScreenRect> icon = IconRect();
    if (!icon) return ClickOutcome::kFailed;
    const WindowHandle taskbar = m_platform.FindWindowByClass("Shell_TrayWnd");
    if (!taskbar) return ClickOutcome::kFailed;

    // The hit test at the icon's centre comes first. The walk through the taskbar's invokable
    // elements runs only when it finds no match.
    std::optional<TaskbarButton> button = ElementAtIcon(*m_uia, *icon);
    if (!button) button = PickButtonByName(FindInvokableButtons(*m_uia, taskbar, icon->left, icon->top), Stem());
    if (!button) {
        Mark("taskbar_locate(miss)");
        return ClickOutcome::kFailed;
    }

    m_context.clock.Sleep(kPoll);
    const std::optional<ScreenRect> again = IconRect();
    const std::optional<ScreenRect> bounds = again ? m_uia->BoundingRect(*button->element) : std::nullopt;
    // This comparison is exact, without the slack of Near: a taskbar still sliding by one pixel
    // between the two readings ends the click before anything is invoked.
    if (!again || *again != *icon || !bounds || *bounds != RectOf(*button)) {
        Mark("taskbar_locate(unstable)");
        return ClickOutcome::kFailed;
    }
    Mark("taskbar_locate");

    if (!m_uia->Invoke(*button->element)) return ClickOutcome::kFailed;
    Mark("taskbar_invoke");

    const Instant now = m_context.clock.Now();
    // Both deadlines count from the invoke, so an overflow area that opens after 300 ms leaves
    // about 700 ms for finding the icon in it. An app remembered as needing a double-click gets
    // only 150 ms to react to the invoke.
    const Instant overflowDeadline = now + Millis(1000);
    const Instant revealDeadline = now + (m_context.double_click_remembered ? Millis(150) : Millis(500));
    for (;;) {
        if (m_context.clock.Now() >= revealDeadline) {
            Mark("wait_reveal(timeout)");
            // Running out of time is not yet a failure, because some icons react only to a
            // double-click.
            return DoubleClickIcon(*button);
        }
        if (IsRevealed(m_context)) {
            Mark("wait_reveal");
            return ClickOutcome::kRevealed;
        }
        // The first invoke of an icon in the overflow area opens that area, and the icon moves.
        if (const std::optional<ScreenRect> moved = IconRect();
            moved && (!Near(moved->left, icon->left) || !Near(moved->top, icon->top))) {
            Mark("overflow_open");
            return RevealFromOverflow(overflowDeadline);
        }
        m_context.clock.Sleep(kPoll);
    }
}

std::optional<TaskbarButton> ClickSession::FindInWindow(const char* className, const ScreenRect& icon) {
    const WindowHandle window = m_platform.FindWindowByClass(className);
    if (!window) return std::nullopt;
    return PickButtonByName(FindInvokableButtons(*m_uia, window, icon.left, icon.top), Stem());
}

// Each round reads the icon's rectangle afresh and looks for a button there, and acts only once
// the same element has been seen twice within kStableWithin. A round without a rectangle or a
// button keeps the earlier sighting, so sightings on either side of a miss can still confirm each
// other. The deadline is a point in time set by the caller, not a duration.
ClickOutcome ClickSession::RevealFromOverflow(Instant deadline) {
    const Instant started = m_context.clock.Now();
    std::uint32_t polls = 0;
    std::vector<std::string> entries;
    std::optional<TaskbarButton> previous;
    Instant previousAt{};
    const auto joined = [&entries] {
        std::string text;
        for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
        return text;
    };
    for (;;) {
        if (m_context.clock.Now() >= deadline) {
            Mark("overflow_timeout(" + joined() + ")");
            return ClickOutcome::kFailed;
        }
        ++polls;
        const Instant now = m_context.clock.Now();
        // Each round leaves one entry for the timing line; a third poll at 45 ms that finds
        // nothing reads "#3@45ms:miss".
        const std::string entry =
            "#" + std::to_string(polls) + "@" + std::to_string(ElapsedMillis(started, now)) + "ms:";
        const std::optional<ScreenRect> icon = IconRect();
        if (!icon) {
            entries.push_back(entry + "no-rect");
            m_context.clock.Sleep(kPoll);
            continue;
        }
        std::string source = "fast";
        std::optional<TaskbarButton> candidate = ElementAtIcon(*m_uia, *icon);
        // Until 250 ms have passed only the hit test is used; after that the overflow windows are
        // searched as well, one class after the other.
        if (!candidate && now - started >= kOverflowWindowsAfter) {
            candidate = FindInWindow("TopLevelWindowForOverflowXamlIsland", *icon);
            if (!candidate) candidate = FindInWindow("NotifyIconOverflowWindow", *icon);
            source = "slow";
        }
        if (!candidate) {
            entries.push_back(entry + "miss");
            m_context.clock.Sleep(kPoll);
            continue;
        }
        entries.push_back(entry + source + "[shell=" + std::to_string(icon->left) + "," + std::to_string(icon->top) +
                          " uia=" + std::to_string(candidate->left) + "," + std::to_string(candidate->top) + "]");
        const bool stable = previous && m_context.clock.Now() - previousAt <= kStableWithin &&
                            m_uia->SameElement(*previous->element, *candidate->element);
        if (stable) {
            Mark("overflow_locate(poll #" + std::to_string(polls) + "; " + joined() + ")");
            // For a remembered app the invoke and its wait of up to 500 ms are skipped.
            if (m_context.double_click_remembered) return DoubleClickIcon(*candidate);
            if (!m_uia->Invoke(*candidate->element)) return ClickOutcome::kFailed;
            Mark("overflow_invoke");
            if (WaitForReveal(m_context, Millis(500), "wait_reveal")) return ClickOutcome::kRevealed;
            return DoubleClickIcon(*candidate);
        }
        previous = std::move(candidate);
        // Taken after the lookup, so the age measured in the next round covers the sleep and that
        // round's lookup, but not this one's.
        previousAt = m_context.clock.Now();
        m_context.clock.Sleep(kPoll);
    }
}

// Last resort of both paths. It succeeds with its own outcome, kRevealedByDoubleClick, so the
// caller can tell which kind of click worked.
ClickOutcome ClickSession::DoubleClickIcon(const TaskbarButton& button) {
    const std::optional<ScreenRect> icon = IconRect();
    if (!icon) {
        Mark("dblclick_guard(no rect)");
        return ClickOutcome::kFailed;
    }
    // The input goes to whatever is under the point: send nothing unless the button is still
    // where the icon is and on the screen.
    const std::optional<ScreenRect> bounds = m_uia->BoundingRect(*button.element);
    const std::optional<bool> offscreen = bounds ? m_uia->IsOffscreen(*button.element) : std::nullopt;
    // An unknown offscreen state counts as hidden, and missing bounds count as moved: the input is
    // sent only when every answer is there and favourable.
    if (!bounds || !Near(bounds->left, icon->left) || !Near(bounds->top, icon->top) || !offscreen || *offscreen) {
        Mark("dblclick_guard(icon '" + button.name + "' moved or hidden)");
        return ClickOutcome::kFailed;
    }
    // Read before any input is sent, because the last record moves the pointer back here. Without
    // a known position nothing is sent.
    const std::optional<ScreenPoint> home = m_platform.CursorPos();
    if (!home) return ClickOutcome::kFailed;
    const std::uint32_t sent = m_platform.SendMouseInputs(DoubleClickInputs(Centre(*icon), *home, m_platform.Screen()));
    Mark("dblclick");
    // The batch has six records, and fewer accepted means the double-click may be incomplete, so
    // there is no wait for a reveal.
    if (sent < 6) return ClickOutcome::kFailed;
    return WaitForReveal(m_context, Millis(500), "wait_reveal(dblclick)") ? ClickOutcome::kRevealedByDoubleClick
                                                                          : ClickOutcome::kFailed;
}

}  // namespace

// Maps a pixel to the 0 to 65535 scale of absolute mouse input, with the last pixel of the extent
// landing on 65535. With origin 0 and extent 1920, pixel 960 gives 960 * 65535 / 1919 = 32784. The
// product needs 64 bits, and an extent of 1 or less would divide by zero or a negative number.
std::int32_t AbsoluteCoordinate(std::int32_t value, std::int32_t origin, std::int32_t extent) {
    if (extent <= 1) return 0;
    return static_cast<std::int32_t>((std::int64_t(value) - origin) * 65535 / (std::int64_t(extent) - 1));
}

// The order matters: move to the target, press and release twice, then move back.
// DoubleClickIcon's check of the sent count relies on there being six records.
std::array<MouseInputRecord, 6> DoubleClickInputs(ScreenPoint target, ScreenPoint home, const VirtualScreen& screen) {
    const MouseInputRecord at{AbsoluteCoordinate(target.x, screen.x, screen.width),
                              AbsoluteCoordinate(target.y, screen.y, screen.height), kMoveAbsolute};
    const MouseInputRecord back{AbsoluteCoordinate(home.x, screen.x, screen.width),
                                AbsoluteCoordinate(home.y, screen.y, screen.height), kMoveAbsolute};
    return {at,
            MouseInputRecord{at.dx, at.dy, kLeftDown},
            MouseInputRecord{at.dx, at.dy, kLeftUp},
            MouseInputRecord{at.dx, at.dy, kLeftDown},
            MouseInputRecord{at.dx, at.dy, kLeftUp},
            back};
}

// The element is moved from only in the final return. After a mismatch the caller still owns it,
// which ElementAtIcon needs in order to climb to the parent. A missing name becomes an empty one
// and does not reject the button.
std::optional<TaskbarButton> MatchButton(UiAutomation& uia, UiaElementPtr&& element, std::int32_t left,
                                         std::int32_t top) {
    if (!element) return std::nullopt;
    const std::optional<ScreenRect> rect = uia.BoundingRect(*element);
    if (!rect || !Near(rect->left, left) || !Near(rect->top, top)) return std::nullopt;
    if (!uia.HasInvokePattern(*element)) return std::nullopt;
    std::string name = uia.Name(*element).value_or("");
    return TaskbarButton{std::move(name), std::move(element), rect->left, rect->top, rect->right, rect->bottom};
}

std::optional<TaskbarButton> ElementAtIcon(UiAutomation& uia, const ScreenRect& icon) {
    const ScreenPoint centre = Centre(icon);
    UiaElementPtr element = uia.ElementFromPoint(centre.x, centre.y);
    // The point may hit the icon's image inside the button: try the element, its parent and
    // its grandparent.
    for (int tried = 0; element && tried < 3; ++tried) {
        // MatchButton takes the element only when it matches.
        if (std::optional<TaskbarButton> button = MatchButton(uia, std::move(element), icon.left, icon.top))
            return button;
        // After the third try there is no further lookup. A null parent ends the loop early.
        if (tried < 2) element = uia.ControlViewParent(*element);
    }
    return std::nullopt;
}

std::vector<TaskbarButton> FindInvokableButtons(UiAutomation& uia, WindowHandle window, std::int32_t left,
                                                std::int32_t top) {
    std::vector<TaskbarButton> buttons;
    UiaElementPtr root = uia.ElementFromHandle(window);
    // A window without an automation element yields an empty list, the same as one with no
    // matching button.
    if (!root) return buttons;
    for (UiaElementPtr& element : uia.FindInvokableDescendants(*root)) {
        if (std::optional<TaskbarButton> button = MatchButton(uia, std::move(element), left, top))
            buttons.push_back(std::move(*button));
    }
    return buttons;
}

// The first button whose lower-cased name contains the stem wins: "tool" picks "Tool - idle" over
// "Mixer". If no name matches, a sole button is still accepted, since its position already matched
// the icon, but two or more are ambiguous and give nothing.
std::optional<TaskbarButton> PickButtonByName(std::vector<TaskbarButton> buttons, const std::string& stem) {
    if (buttons.empty()) return std::nullopt;
    // An empty stem is found in every name and would pick the first button blindly.
    if (!stem.empty()) {
        for (TaskbarButton& button : buttons)
            if (unicode::ToLowerFull(button.name).find(stem) != std::string::npos) return std::move(button);
    }
    if (buttons.size() == 1) return std::move(buttons.front());
    return std::nullopt;
}

ClickOutcome ClickTrayIcon(RevealContext& context, TrayPlatform& platform) {
    // The session reads the icon and its stem without checking that they exist, so this test has
    // to come before it.
    if (!context.app_windows.tray_icon) return ClickOutcome::kFailed;
    ClickSession session(context, platform);
    return session.Run();
}

}  // namespace pinnacove::launch
