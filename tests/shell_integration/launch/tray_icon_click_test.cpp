/*
 * Drives ClickTrayIcon through a scripted shell and a fake clock, and checks the outcome, the
 * elements invoked, the timing marks and the order of set-up and clean-up calls. UiaScript holds
 * the state shared by the fakes: FakeUia answers from it and records invokes in it, while
 * FakeTrayPlatform supplies icon positions and collects mouse input. Hooks in the script and the
 * platform change that state during a click, for instance to show the app window or move the icon.
 * The fixture starts with a hidden app window and an icon in the taskbar; tests then alter one
 * part. Two tests at the end check the mouse coordinates.
 */
#include "shell_integration/launch/tray_icon_click.h"

#include <gtest/gtest.h>

#include "shell_integration/launch/fakes.h"

namespace pinnacove::launch {
namespace {

using testing::FakeClock;
using testing::FakeWindow;
using testing::FakeWindows;

// 24 by 24 pixels with its centre at (1812, 1052), the point that elementAt functions and the
// double-click test refer to.
constexpr ScreenRect kIcon{1800, 1040, 1824, 1064};
constexpr ScreenRect kOverflowIcon{1500, 900, 1524, 924};
// Distinct non-null values that are compared and not dereferenced. They are const and not
// constexpr because reinterpret_cast is not allowed in a constant expression.
const WindowHandle kTaskbar = reinterpret_cast<WindowHandle>(0x1000);
const WindowHandle kOverflowWindow = reinterpret_cast<WindowHandle>(0x2000);

// The scripted shell: elements by number, what they answer, and what invoking them does.
struct UiaScript {
    // Number 0 stands for no element; FakeUia turns it into a null pointer.
    std::function<int(std::int32_t, std::int32_t)> elementAt = [](std::int32_t, std::int32_t) { return 0; };
    std::map<int, int> parents;
    // A missing entry and an entry holding nullopt both mean that the element reports no bounds.
    std::map<int, std::optional<ScreenRect>> rects;
    std::map<int, std::string> names;
    std::map<int, bool> offscreen;
    // FindInvokableDescendants does not filter by this set, so a test must list its buttons here
    // as well as under descendants.
    std::set<int> invokable;
    std::map<WindowHandle, std::vector<int>> descendants;
    std::function<void(int)> onInvoke = [](int) {};
    std::vector<int> invoked;
    // Counts FakeElement objects that exist now. It must be back at 0 after a click, which shows
    // that each element was released.
    int live = 0;
    // Points into the platform, whose constructor sets it. FakeUia writes through it when
    // destroyed, so the platform must still be alive at that moment.
    std::vector<std::string>* calls = nullptr;
};

class FakeElement final : public UiaElement {
public:
    FakeElement(UiaScript& script, int id) : script(script), id(id) { ++script.live; }
    ~FakeElement() override { --script.live; }
    UiaScript& script;
    int id;
};

int Id(const UiaElement& element) {
    // The cast holds because the elements in these tests all come from FakeUia::Make.
    return static_cast<const FakeElement&>(element).id;
}

class FakeUia final : public UiAutomation {
public:
    explicit FakeUia(UiaScript& script) : m_script(script) {}
    // Logged so that tests can see the automation object go before CoUninitialize; COM objects
    // must be released while the apartment still exists.
    ~FakeUia() override { m_script.calls->push_back("release automation"); }

    UiaElementPtr ElementFromPoint(std::int32_t x, std::int32_t y) override { return Make(m_script.elementAt(x, y)); }
    // The element of the taskbar is 1000, that of the overflow window 2000.
    UiaElementPtr ElementFromHandle(WindowHandle window) override {
        return Make(window == kTaskbar ? 1000 : window == kOverflowWindow ? 2000 : 0);
    }
    UiaElementPtr ControlViewParent(const UiaElement& element) override {
        auto found = m_script.parents.find(Id(element));
        // An element without an entry has no parent, which ends a walk upwards.
        return found == m_script.parents.end() ? nullptr : Make(found->second);
    }
    std::vector<UiaElementPtr> FindInvokableDescendants(const UiaElement& root) override {
        std::vector<UiaElementPtr> found;
        // Buttons come back in the order the script lists them, so a test can put a wrong one
        // first.
        for (int id : m_script.descendants[Id(root) == 1000 ? kTaskbar : kOverflowWindow]) found.push_back(Make(id));
        return found;
    }
    std::optional<ScreenRect> BoundingRect(const UiaElement& element) override {
        auto found = m_script.rects.find(Id(element));
        return found == m_script.rects.end() ? std::nullopt : found->second;
    }
    std::optional<std::string> Name(const UiaElement& element) override {
        auto found = m_script.names.find(Id(element));
        if (found == m_script.names.end()) return std::nullopt;
        return found->second;
    }
    // operator[] yields false for an unlisted element, so elements count as on screen unless a
    // test says otherwise.
    std::optional<bool> IsOffscreen(const UiaElement& element) override { return m_script.offscreen[Id(element)]; }
    bool HasInvokePattern(const UiaElement& element) override { return m_script.invokable.count(Id(element)) != 0; }
    bool Invoke(const UiaElement& element) override {
        if (!HasInvokePattern(element)) return false;
        // The record is made before the hook runs, because several tests decide where the icon is
        // by whether invoked is empty. The hook then acts within the call, so a window it shows is
        // found by the first check of the reveal wait.
        m_script.invoked.push_back(Id(element));
        m_script.onInvoke(Id(element));
        return true;
    }
    // Each lookup builds a new object, so two pointers to one element differ and only the numbers
    // can be compared.
    bool SameElement(const UiaElement& a, const UiaElement& b) override { return Id(a) == Id(b); }

private:
    UiaElementPtr Make(int id) {
        if (id == 0) return nullptr;
        return std::make_unique<FakeElement>(m_script, id);
    }
    UiaScript& m_script;
};

class FakeTrayPlatform final : public TrayPlatform {
public:
    FakeTrayPlatform(UiaScript& script, FakeClock& clock) : m_script(script), m_clock(clock) { script.calls = &calls; }
    bool EnterPerMonitorDpi() override {
        calls.push_back("dpi");
        // False means there was no previous DPI context to go back to, and then RestoreDpi must
        // not be called.
        return hadDpiContext;
    }
    void RestoreDpi() override { calls.push_back("restore dpi"); }
    std::int32_t CoInitialize() override {
        calls.push_back("coinit");
        return coInitResult;
    }
    void CoUninitialize() override { calls.push_back("couninit"); }
    std::unique_ptr<UiAutomation> CreateAutomation() override {
        if (!automationAvailable) return nullptr;
        return std::make_unique<FakeUia>(m_script);
    }
    std::optional<ScreenRect> IconRect(const TrayIconRef& icon) override {
        // Runs at each position query, so every click test also checks that the id from the
        // context is passed on unchanged.
        EXPECT_EQ(icon.icon_id, 7u);
        // Passing the elapsed time lets a test move or hide the icon at a chosen moment of the
        // click.
        return iconAt(m_clock.ElapsedMs());
    }
    WindowHandle FindWindowByClass(const char* className) override {
        const std::string name = className;
        if (name == "Shell_TrayWnd") return kTaskbar;
        // The default "none" matches no real class, so overflow windows are absent until a test
        // names one.
        if (name == overflowClass) return kOverflowWindow;
        return nullptr;
    }
    std::optional<ScreenPoint> CursorPos() override { return ScreenPoint{10, 20}; }
    VirtualScreen Screen() override { return {0, 0, 1920, 1080}; }
    std::uint32_t SendMouseInputs(const std::array<MouseInputRecord, 6>& inputs) override {
        sent.push_back(inputs);
        // The hook plays the app's reaction to the input. It may be empty, hence the check. The 6
        // returned afterwards reports all records as accepted.
        if (onSend) onSend();
        return 6;
    }

    bool hadDpiContext = true;
    std::int32_t coInitResult = 0;
    bool automationAvailable = true;
    std::function<std::optional<ScreenRect>(std::int64_t)> iconAt = [](std::int64_t) { return kIcon; };
    std::string overflowClass = "none";
    std::vector<std::array<MouseInputRecord, 6>> sent;
    std::function<void()> onSend;
    std::vector<std::string> calls;

private:
    UiaScript& m_script;
    FakeClock& m_clock;
};

class ClickTrayIconTest : public ::testing::Test {
protected:
    ClickTrayIconTest() {
        windows.images[10] = "c:\\apps\\tool.exe";
        FakeWindow hidden{10};
        hidden.visible = false;
        main = windows.Add(hidden);
        // The icon's image (1) inside its button (2), the button at the icon.
        script.elementAt = [](std::int32_t x, std::int32_t y) {
            return x == (kIcon.left + kIcon.right) / 2 && y == (kIcon.top + kIcon.bottom) / 2 ? 1 : 0;
        };
        // The image (1) cannot be invoked, so the search has to climb to its parent (2). Element
        // 3, the whole taskbar, is invokable too, but its bounds are not the icon's and invoking
        // it would be wrong.
        script.parents = {{1, 2}, {2, 3}};
        script.rects = {{1, ScreenRect{1804, 1044, 1820, 1060}}, {2, kIcon}, {3, ScreenRect{0, 1040, 1920, 1080}}};
        script.names = {{2, "Tool - 3 messages"}};
        script.invokable = {2, 3};
    }
    ClickOutcome Click(bool remembered = false) {
        context.double_click_remembered = remembered;
        const ClickOutcome outcome = ClickTrayIcon(context, platform);
        // Checked after ClickTrayIcon has returned, so elements kept on any path, failures
        // included, show up here.
        EXPECT_EQ(script.live, 0) << "an element was not released";
        return outcome;
    }
    void ShowOnInvokeOf(int id) {
        script.onInvoke = [this, id](int invoked) {
            if (invoked == id) windows.At(main).visible = true;
        };
    }

    // The order of these members matters: they are built from top to bottom, and the platform,
    // timer and context are given the clock, windows and script declared above them.
    FakeClock clock;
    FakeWindows windows;
    WindowHandle main = nullptr;
    UiaScript script;
    FakeTrayPlatform platform{script, clock};
    TimingRecorder timer{clock, "activate tool"};
    // main is still null here, because the constructor body that adds the window runs after the
    // members are built. SetUp puts the real handle in.
    RevealContext context{AppWindows{TrayIconRef{"tool", false, 0x8001, nullptr, 7}, {main}},
                          "c:\\apps\\tool.exe",
                          timer,
                          false,
                          windows,
                          clock};

    void SetUp() override { context.app_windows.window.hwnd = main; }
};

TEST_F(ClickTrayIconTest, AnIconInTheTaskbarIsInvoked) {
    ShowOnInvokeOf(2);
    EXPECT_EQ(Click(), ClickOutcome::kRevealed);
    EXPECT_EQ(script.invoked, std::vector<int>{2});
    // Time passes just in taskbar_locate: the icon is looked at twice, 20 ms apart, and invoked
    // once both looks agree.
    EXPECT_EQ(timer.Marks(), (std::vector<std::string>{"uia_init=0ms", "taskbar_locate=20ms", "taskbar_invoke=0ms",
                                                       "wait_reveal=0ms"}));
    EXPECT_EQ(platform.calls,
              (std::vector<std::string>{"dpi", "coinit", "release automation", "couninit", "restore dpi"}));
}

TEST_F(ClickTrayIconTest, TheApartmentAndDpiAreUndoneOnlyWhenTheyWereOurs) {
    struct Case {
        const char* name;
        std::int32_t coInit;
        bool hadDpi;
        bool automation;
        ClickOutcome outcome;
        std::vector<std::string> calls;
    };
    // S_FALSE is a success that still has to be balanced by CoUninitialize. With kComChangedMode
    // the thread already has an apartment of another kind, which serves for the click but must not
    // be closed here. A real failure stops before any automation object exists, so there is
    // nothing to release or uninitialise.
    const Case cases[] = {
        {"S_FALSE",
         1,
         true,
         true,
         ClickOutcome::kRevealed,
         {"dpi", "coinit", "release automation", "couninit", "restore dpi"}},
        {"changed mode still clicks",
         kComChangedMode,
         true,
         true,
         ClickOutcome::kRevealed,
         {"dpi", "coinit", "release automation", "restore dpi"}},
        {"no previous DPI context (Wine)",
         0,
         false,
         true,
         ClickOutcome::kRevealed,
         {"dpi", "coinit", "release automation", "couninit"}},
        {"CoInitializeEx failed",
         static_cast<std::int32_t>(0x80004005),
         true,
         true,
         ClickOutcome::kFailed,
         {"dpi", "coinit", "restore dpi"}},
        {"no UI Automation (Wine)", 0, false, false, ClickOutcome::kFailed, {"dpi", "coinit", "couninit"}},
    };
    for (const Case& c : cases) {
        // All rows share one fixture, so the call log and the window shown by the previous row are
        // reset first.
        platform.calls.clear();
        windows.At(main).visible = false;
        platform.coInitResult = c.coInit;
        platform.hadDpiContext = c.hadDpi;
        platform.automationAvailable = c.automation;
        ShowOnInvokeOf(2);
        EXPECT_EQ(Click(), c.outcome) << c.name;
        EXPECT_EQ(platform.calls, c.calls) << c.name;
    }
}

TEST_F(ClickTrayIconTest, WithoutAnElementAtTheIconTheTaskbarButtonsAreSearched) {
    script.elementAt = [](std::int32_t, std::int32_t) { return 0; };
    // The right and bottom edges are 6 px off and the button still matches, so the distance is
    // measured at the top left corner alone.
    script.rects[10] = ScreenRect{1796, 1036, 1830, 1070};  // 4 px off: still at the icon
    script.rects[11] = ScreenRect{1795, 1040, 1830, 1070};  // 5 px off: not
    script.rects[12] = ScreenRect{1800, 1040, 1824, 1064};
    script.invokable = {10, 11, 12};
    script.names = {{10, "Other"}, {12, "Something"}};

    // Exactly one button at the corner whose name does not hold the stem: that one.
    script.descendants[kTaskbar] = {11, 10};
    ShowOnInvokeOf(10);
    EXPECT_EQ(Click(), ClickOutcome::kRevealed);
    EXPECT_EQ(script.invoked, std::vector<int>{10});

    // Two at the corner, no name with the stem: a miss.
    windows.At(main).visible = false;
    script.descendants[kTaskbar] = {10, 12};
    timer = TimingRecorder(clock, "activate tool");
    EXPECT_EQ(Click(), ClickOutcome::kFailed);
    // A miss is reported at once, at 0 ms: with no button found there is nothing to look at a
    // second time.
    EXPECT_EQ(timer.Marks(), (std::vector<std::string>{"uia_init=0ms", "taskbar_locate(miss)=0ms"}));

    // One of them named after the executable (any letter case): that one.
    script.names[12] = "TOOL is running";
    // The window is still hidden after the miss, so no reset is needed before this click. Button
    // 10 is at the corner too, but the name now settles the choice.
    ShowOnInvokeOf(12);
    EXPECT_EQ(Click(), ClickOutcome::kRevealed);
    EXPECT_EQ(script.invoked.back(), 12);
}

TEST_F(ClickTrayIconTest, AnIconThatMovesWhileLocatedIsUnstable) {
    platform.iconAt = [](std::int64_t ms) {
        // The first look at 0 ms sees the icon in place and the second at 20 ms sees it one pixel
        // lower, which is enough to give up without invoking anything.
        return ms < 20 ? kIcon : ScreenRect{kIcon.left, kIcon.top + 1, kIcon.right, kIcon.bottom + 1};
    };
    EXPECT_EQ(Click(), ClickOutcome::kFailed);
    EXPECT_EQ(timer.Marks(), (std::vector<std::string>{"uia_init=0ms", "taskbar_locate(unstable)=20ms"}));
    EXPECT_TRUE(script.invoked.empty());
}

TEST_F(ClickTrayIconTest, AButtonThatMovesWhileLocatedIsUnstable) {
    // The icon keeps its place and just the button's right edge goes from 1824 to 1825 during the
    // pause. That the click fails shows the button's bounds are compared between the looks, not
    // merely its corner.
    clock.onSleep = [this](std::int64_t) { script.rects[2] = ScreenRect{1800, 1040, 1825, 1064}; };
    EXPECT_EQ(Click(), ClickOutcome::kFailed);
    EXPECT_EQ(timer.Marks().back(), "taskbar_locate(unstable)=20ms");
}

// After the first invoke the icon moves into the overflow area; `hits` are the times (ms after
// the overflow opened) at which the point finds the icon there.
struct OverflowCase {
    const char* name;
    std::set<std::int64_t> hits;
    std::string locate;
};

TEST_F(ClickTrayIconTest, AnIconInTheOverflowIsInvokedOnceFoundTwiceWithin80Milliseconds) {
    // Polls are 20 ms apart, so poll n runs at (n - 1) * 20 ms. Two hits 80 ms apart still confirm
    // each other. In the last row the hit at 0 ms is too old by 100 ms, so that second hit starts
    // afresh and the one at 120 ms confirms it.
    const OverflowCase cases[] = {
        {"20 ms apart",
         {0, 20},
         "overflow_locate(poll #2; #1@0ms:fast[shell=1500,900 uia=1500,900] "
         "#2@20ms:fast[shell=1500,900 uia=1500,900])=20ms"},
        {"80 ms apart",
         {0, 80},
         "overflow_locate(poll #5; #1@0ms:fast[shell=1500,900 uia=1500,900] #2@20ms:miss "
         "#3@40ms:miss #4@60ms:miss #5@80ms:fast[shell=1500,900 uia=1500,900])=80ms"},
        {"100 ms apart",
         {0, 100, 120},
         "overflow_locate(poll #7; #1@0ms:fast[shell=1500,900 uia=1500,900] #2@20ms:miss #3@40ms:miss #4@60ms:miss "
         "#5@80ms:miss #6@100ms:fast[shell=1500,900 uia=1500,900] #7@120ms:fast[shell=1500,900 uia=1500,900])=120ms"},
    };
    for (const OverflowCase& c : cases) {
        std::int64_t opened = -1;
        // The hooks hold references to locals of this loop pass. That works because each pass
        // replaces them before its click and no click follows the loop.
        platform.iconAt = [&](std::int64_t) -> std::optional<ScreenRect> {
            return script.invoked.empty() ? kIcon : kOverflowIcon;
        };
        script.rects[5] = kOverflowIcon;
        script.invokable.insert(5);
        script.invoked.clear();
        script.elementAt = [&](std::int32_t x, std::int32_t y) {
            if (script.invoked.empty()) return x == 1812 && y == 1052 ? 1 : 0;
            // The first lookup after the invoke fixes the zero point from which the hit times
            // count.
            if (opened < 0) opened = clock.ElapsedMs();
            return c.hits.count(clock.ElapsedMs() - opened) ? 5 : 0;
        };
        windows.At(main).visible = false;
        ShowOnInvokeOf(5);
        timer = TimingRecorder(clock, "activate tool");
        EXPECT_EQ(Click(), ClickOutcome::kRevealed) << c.name;
        // Button 2 in the taskbar opens the overflow and button 5 is the icon inside it; each is
        // invoked once.
        EXPECT_EQ(script.invoked, (std::vector<int>{2, 5})) << c.name;
        const std::vector<std::string> expected{
            "uia_init=0ms", "taskbar_locate=20ms", "taskbar_invoke=0ms", "overflow_open=0ms",
            c.locate,       "overflow_invoke=0ms", "wait_reveal=0ms"};
        EXPECT_EQ(timer.Marks(), expected) << c.name;
    }
}

TEST_F(ClickTrayIconTest, TheOverflowWindowsAreSearchedAfter250Milliseconds) {
    platform.iconAt = [&](std::int64_t) -> std::optional<ScreenRect> {
        return script.invoked.empty() ? kIcon : kOverflowIcon;
    };
    platform.overflowClass = "NotifyIconOverflowWindow";
    script.rects[6] = kOverflowIcon;
    script.names[6] = "Tool";
    script.invokable.insert(6);
    script.descendants[kOverflowWindow] = {6};
    // The point finds nothing once the overflow is open, so button 6 can be reached just by
    // searching the overflow window, shown as "slow" in the mark.
    script.elementAt = [&](std::int32_t, std::int32_t) { return script.invoked.empty() ? 1 : 0; };
    ShowOnInvokeOf(6);
    EXPECT_EQ(Click(), ClickOutcome::kRevealed);
    // Index 4 is the mark after uia_init, taskbar_locate, taskbar_invoke and overflow_open.
    const std::string locate = timer.Marks().at(4);
    EXPECT_EQ(locate.rfind("overflow_locate(poll #15; #1@0ms:miss ", 0), 0u) << locate;
    // Poll #13 at 240 ms is before the limit, so #14 at 260 ms is the first to search the windows.
    // It too needs a second hit, which #15 gives at 280 ms.
    EXPECT_NE(locate.find(" #13@240ms:miss #14@260ms:slow[shell=1500,900 uia=1500,900] "
                          "#15@280ms:slow[shell=1500,900 uia=1500,900])=280ms"),
              std::string::npos)
        << locate;
}

TEST_F(ClickTrayIconTest, AnOverflowIconNeverFoundTimesOutAfterOneSecond) {
    platform.iconAt = [&](std::int64_t) -> std::optional<ScreenRect> {
        if (script.invoked.empty()) return kIcon;
        // The overflow opens at 20 ms on the clock, after the taskbar was located. Poll #1
        // therefore runs at 20 and gets a rectangle, #2 at 40 gets none, and so on in turn; #50
        // runs at 980 + 20 = 1000, a multiple of 40, so it has none.
        return clock.ElapsedMs() % 40 == 0 ? std::nullopt : std::optional<ScreenRect>(kOverflowIcon);
    };
    script.elementAt = [&](std::int32_t, std::int32_t) { return script.invoked.empty() ? 1 : 0; };
    EXPECT_EQ(Click(), ClickOutcome::kFailed);
    const std::string last = timer.Marks().back();
    EXPECT_EQ(last.rfind("overflow_timeout(#1@0ms:miss #2@20ms:no-rect ", 0), 0u) << last;
    EXPECT_NE(last.find("#50@980ms:no-rect)="), std::string::npos) << last;
}

TEST_F(ClickTrayIconTest, AnAppThatNeedsADoubleClickGetsOneAndLaterAShorterWait) {
    // The window appears on mouse input and not on invoke, so the first reveal wait has to run out
    // before the double-click is tried.
    platform.onSend = [this] { windows.At(main).visible = true; };
    script.offscreen[2] = false;
    EXPECT_EQ(Click(), ClickOutcome::kRevealedByDoubleClick);
    EXPECT_EQ(timer.Marks(),
              (std::vector<std::string>{"uia_init=0ms", "taskbar_locate=20ms", "taskbar_invoke=0ms",
                                        "wait_reveal(timeout)=500ms", "dblclick=0ms", "wait_reveal(dblclick)=0ms"}));
    ASSERT_EQ(platform.sent.size(), 1u);
    // The click goes to the centre of the icon, and the last record returns the cursor to (10,
    // 20), where the platform said it was.
    const std::array<MouseInputRecord, 6> expected = DoubleClickInputs({1812, 1052}, {10, 20}, {0, 0, 1920, 1080});
    EXPECT_EQ(platform.sent[0], expected);

    windows.At(main).visible = false;
    timer = TimingRecorder(clock, "activate tool");
    EXPECT_EQ(Click(true), ClickOutcome::kRevealedByDoubleClick);
    // Polls are 20 ms apart: the 150 ms deadline is seen by the poll at 160 ms.
    EXPECT_EQ(timer.Marks().at(3), "wait_reveal(timeout)=160ms");

    // The double-click that shows nothing.
    windows.At(main).visible = false;
    platform.onSend = nullptr;
    timer = TimingRecorder(clock, "activate tool");
    EXPECT_EQ(Click(true), ClickOutcome::kFailed);
    // The shorter wait applies to the one after the invoke; after a double-click the full 500 ms
    // are allowed even when it is remembered.
    EXPECT_EQ(timer.Marks().back(), "wait_reveal(dblclick)(timeout)=500ms");
}

TEST_F(ClickTrayIconTest, TheGuardSendsNothingWhenTheIconMovedOrIsHidden) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string mark;
    };
    // Input goes to whatever lies at a screen point, so the icon is checked again right before the
    // double-click. Each row spoils one condition: visibility, position, the button's bounds or
    // the shell's rectangle.
    const Case cases[] = {
        {"off-screen", [this] { script.offscreen[2] = true; },
         "dblclick_guard(icon 'Tool - 3 messages' moved or hidden)"},
        {"moved 5 px",
         [this] {
             script.rects[2] = ScreenRect{1805, 1040, 1829, 1064};
         },
         "dblclick_guard(icon 'Tool - 3 messages' moved or hidden)"},
        {"no bounds", [this] { script.rects[2] = std::nullopt; },
         "dblclick_guard(icon 'Tool - 3 messages' moved or hidden)"},
        {"icon gone", [this] { platform.iconAt = [](std::int64_t) { return std::optional<ScreenRect>(); }; },
         "dblclick_guard(no rect)"},
    };
    for (const Case& c : cases) {
        // Undoes the previous row's change, as each of them would otherwise still block the next
        // click.
        platform.iconAt = [](std::int64_t) { return kIcon; };
        script.rects[2] = kIcon;
        script.offscreen[2] = false;
        // The change happens while the reveal wait runs, after the invoke.
        script.onInvoke = [&c](int) { c.change(); };
        timer = TimingRecorder(clock, "activate tool");
        EXPECT_EQ(Click(), ClickOutcome::kFailed) << c.name;
        EXPECT_EQ(timer.Marks().back(), c.mark + "=0ms") << c.name;
        EXPECT_TRUE(platform.sent.empty()) << c.name;
    }
}

TEST(DoubleClickInputs, SixRecordsScaledOverTheVirtualScreen) {
    // The screen starts at x = -1920 and is 3840 wide. The target is its last column: 1919 + 1920
    // = 3839, and 3839 * 65535 / 3839 = 65535. The way home goes to the first column and last row,
    // giving 0 and 65535.
    const std::array<MouseInputRecord, 6> inputs = DoubleClickInputs({1919, 0}, {-1920, 1079}, {-1920, 0, 3840, 1080});
    const MouseInputRecord target{(1919 + 1920) * 65535 / 3839, 0, 0xC001};
    const MouseInputRecord home{0, 65535, 0xC001};
    EXPECT_EQ(inputs[0], target);
    // In the Win32 mouse flags 0xC001 is a move in absolute coordinates over the virtual desktop;
    // 0xC003 adds left button down and 0xC005 left button up. The sequence is move, down, up,
    // down, up, move back, and the button records repeat the target position.
    EXPECT_EQ(inputs[1], (MouseInputRecord{target.dx, 0, 0xC003}));
    EXPECT_EQ(inputs[2], (MouseInputRecord{target.dx, 0, 0xC005}));
    EXPECT_EQ(inputs[3], (MouseInputRecord{target.dx, 0, 0xC003}));
    EXPECT_EQ(inputs[4], (MouseInputRecord{target.dx, 0, 0xC005}));
    EXPECT_EQ(inputs[5], home);
}

TEST(AbsoluteCoordinate, ScalesIn64BitsAndGivesZeroForTinyScreens) {
    EXPECT_EQ(AbsoluteCoordinate(0, 0, 1920), 0);
    EXPECT_EQ(AbsoluteCoordinate(1919, 0, 1920), 65535);
    // The divisor is the extent minus one, so that the last pixel maps to 65535. Here 62,913,600 /
    // 1919 is cut to 32784.
    EXPECT_EQ(AbsoluteCoordinate(960, 0, 1920), 960 * 65535 / 1919);
    EXPECT_EQ(AbsoluteCoordinate(40000, 0, 40001), 65535);  // 40000 * 65535 overflows 32 bits
    // An extent of 1 would make the divisor 0 and an extent of 0 would make it negative, so both
    // give 0 without dividing.
    EXPECT_EQ(AbsoluteCoordinate(5, 0, 1), 0);
    EXPECT_EQ(AbsoluteCoordinate(5, 0, 0), 0);
    // -65535 / 99 is about -661.97. Points left of the screen are not clamped to 0.
    EXPECT_EQ(AbsoluteCoordinate(-1, 0, 100), -661);  // truncated toward zero
}

}  // namespace
}  // namespace pinnacove::launch
