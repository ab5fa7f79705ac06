// The Win32 window manager under Wine: real hidden and shown windows, their events, sizes,
// icons and styles, and calls from other threads.
#include "framework/window/win32_window_manager.h"
#include "base/win32/handles.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "base/random.h"
#include "framework/app.h"
#include "framework/window/fake_page_channel.h"
#include "framework/window/loopback_web_view.h"
#include "framework/window/win32_icon.h"
#include "framework/window/window_plugin.h"

namespace pinnacove {
namespace {

using framework::PhysicalPosition;
using framework::PhysicalSize;
using framework::PixelUnit;
using framework::WindowEvent;
using framework::WindowEventKind;
using framework::WindowOptions;
using nlohmann::json;

constexpr auto kTimeout = std::chrono::seconds(10);

// Handles the thread's messages until `done` holds or the time-out passes.
template <class Predicate>
bool PumpUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Sleeps until input arrives, but for at most 50 ms, because `done` may become true
        // without a message for this thread. As the deadline is tested before each sleep, a
        // failing wait can end slightly late.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        // Empties the whole queue before sleeping again: MsgWaitForMultipleObjects wakes for new
        // input, and messages that an earlier look left in the queue would not wake it.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// With exceptions turned off in the parser, a missing, empty or malformed file gives a discarded
// value instead of a throw.
json ReadJson(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

// Builds edge x edge opaque pixels of four bytes each: red, green, blue, alpha. SolidIcon(32, 200)
// thus has 1024 pixels and 4096 bytes.
framework::IconImage SolidIcon(std::uint32_t edge, std::uint8_t red) {
    framework::IconImage image{edge, edge, {}};
    for (std::uint32_t i = 0; i < edge * edge; ++i) image.rgba.insert(image.rgba.end(), {red, 0, 0, 255});
    return image;
}

// Asks the system whether the handle still names an icon, as GetIconInfo fails once the icon is
// destroyed. On success it hands out two new bitmaps that the caller must delete; the two owners
// do that, and without them each call would leak both.
bool IconIsAlive(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    const win32::UniqueHBitmap color(info.hbmColor);
    const win32::UniqueHBitmap mask(info.hbmMask);
    return true;
}

// The common starting point: several tests compute with its inner size of 640 by 480, and
// visibility is left at its default, so the window begins hidden.
WindowOptions PlainOptions(const std::string& label) {
    WindowOptions options;
    options.label = label;
    options.title = "Window " + label;
    options.innerSize = {640, 480, PixelUnit::Logical};
    return options;
}

// Runs the manager on a real main loop, with loopback views whose page side is the fake channel:
// Notice plays the page, and Take gives what was sent to it. The test's own thread is the main
// thread, so calls from it take effect directly and most tests check results without running the
// loop.
class Win32WindowManagerTest : public ::testing::Test {
protected:
    Win32WindowManagerTest() {
        auto suffix = RandomHex(8);
        m_listPath = std::filesystem::temp_directory_path() / ("pinnacove-windows-" + *suffix + ".json");
        // The variable is set only around the creation of the manager, which therefore has to take
        // the path at that moment. Setting it to an empty string afterwards removes it from the
        // environment, so that nothing later in the process picks it up.
        _wputenv_s(L"PINNACOVE_WINDOW_LIST", m_listPath.c_str());
        m_windows = framework::CreateWin32WindowManager(*m_loop,
                                                        std::make_unique<framework::LoopbackWebViewFactory>(m_channel));
        _wputenv_s(L"PINNACOVE_WINDOW_LIST", L"");
    }
    ~Win32WindowManagerTest() override {
        // Shutting down comes before the removal, because it can write the list once more and
        // would bring the file back.
        m_windows->Shutdown();
        std::error_code ignored;
        std::filesystem::remove(m_listPath, ignored);
    }

    static WindowOptions Options(const std::string& label) { return PlainOptions(label); }

    HWND Hwnd(const std::string& label) {
        auto hwnd = framework::WindowHandle(*m_windows, label);
        EXPECT_TRUE(hwnd) << (hwnd ? "" : hwnd.error());
        return hwnd ? *hwnd : nullptr;
    }

    // The window list entry of `label`, or null.
    json Listed(const std::string& label) {
        const json list = ReadJson(m_listPath);
        for (const auto& window : list["windows"]) {
            if (window["label"] == label) return window;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so m_windows lets go of the manager before the loop
    // that it was given by reference goes away. Keep the loop above it.
    std::unique_ptr<framework::MainLoop> m_loop = framework::CreateWin32MainLoop();
    std::shared_ptr<testing::FakePageChannel> m_channel = std::make_shared<testing::FakePageChannel>();
    std::filesystem::path m_listPath;
    std::shared_ptr<framework::WindowManager> m_windows;
};

TEST_F(Win32WindowManagerTest, CreatesHiddenWindowsThatAreShownAndHiddenByLabel) {
    ASSERT_TRUE(m_windows->Create(Options("main")));
    const HWND hwnd = Hwnd("main");
    ASSERT_NE(hwnd, nullptr);
    // Each state is checked three ways: on the real window, by the manager's answer and in the
    // list file, which has to follow Show and Hide by itself.
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(*m_windows->IsVisible("main"), false);
    EXPECT_EQ(Listed("main")["visible"], false);
    EXPECT_EQ(Listed("main")["page"], "http://127.0.0.1:4000/w/token-main/index.html");

    ASSERT_TRUE(m_windows->Show("main"));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(*m_windows->IsVisible("main"), true);
    EXPECT_EQ(Listed("main")["visible"], true);

    ASSERT_TRUE(m_windows->Hide("main"));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(Listed("main")["visible"], false);

    wchar_t title[64]{};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"Window main");
    EXPECT_EQ(m_windows->Labels(), std::vector<std::string>{"main"});
}

TEST_F(Win32WindowManagerTest, AWindowCreatedVisibleIsShownAtOnce) {
    auto options = Options("viewer");
    options.visible = true;
    options.pageQuery = "page=wallpaper-viewer";
    ASSERT_TRUE(m_windows->Create(options));
    EXPECT_TRUE(IsWindowVisible(Hwnd("viewer")));
    EXPECT_EQ(*m_windows->PageAddress("viewer"),
              "http://127.0.0.1:4000/w/token-viewer/index.html?page=wallpaper-viewer");
}

TEST_F(Win32WindowManagerTest, RefusesLabelsInUseOrMalformedAndSizesThatAreNotSizes) {
    ASSERT_TRUE(m_windows->Create(Options("main")));
    auto again = m_windows->Create(Options("main"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "Failed to create window `main`: the label is in use");
    // Empty, with a space, with a quote and 129 characters long: each is refused, and the list of
    // labels at the end shows that no trace of them stays.
    for (const std::string& label : std::vector<std::string>{"", "two words", "quote\"d", std::string(129, 'a')}) {
        EXPECT_FALSE(m_windows->Create(Options(label))) << label;
    }
    auto flat = Options("flat");
    flat.innerSize = {0, 100, PixelUnit::Logical};
    EXPECT_FALSE(m_windows->Create(flat));
    EXPECT_FALSE(m_windows->Exists("flat"));
    EXPECT_EQ(m_windows->Labels(), std::vector<std::string>{"main"});
}

TEST_F(Win32WindowManagerTest, AFailedPageLeavesNoWindowBehind) {
    // Makes the channel fail to give an address for this label, so that creation breaks at
    // navigation. The error shows both levels, creation around navigation, and the label must not
    // stay registered.
    m_channel->failingLabel = "broken";
    auto created = m_windows->Create(Options("broken"));
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(),
              "Failed to create window `broken`: Failed to navigate window `broken`: no address for broken");
    EXPECT_FALSE(m_windows->Exists("broken"));
}

TEST_F(Win32WindowManagerTest, LooksUpADestroyedWindowAsNotFound) {
    ASSERT_TRUE(m_windows->Create(Options("settings")));
    const HWND hwnd = Hwnd("settings");
    // Destroy has done its work when it returns: the handle is dead, the label unknown and the
    // list entry gone, with no messages handled in between.
    ASSERT_TRUE(m_windows->Destroy("settings"));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(m_windows->Exists("settings"));
    EXPECT_TRUE(Listed("settings").is_null());

    using Operation = std::function<std::string(framework::WindowManager&)>;
    auto errorOf = [](const auto& result) { return result ? std::string("no error") : result.error(); };
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"Show", [&](auto& w) { return errorOf(w.Show("settings")); }},
        {"Hide", [&](auto& w) { return errorOf(w.Hide("settings")); }},
        {"IsVisible", [&](auto& w) { return errorOf(w.IsVisible("settings")); }},
        {"SetFocus", [&](auto& w) { return errorOf(w.SetFocus("settings")); }},
        {"SetSize",
         [&](auto& w) {
             return errorOf(w.SetSize("settings", {10, 10, PixelUnit::Logical}));
         }},
        {"InnerSize", [&](auto& w) { return errorOf(w.InnerSize("settings")); }},
        {"ScaleFactor", [&](auto& w) { return errorOf(w.ScaleFactor("settings")); }},
        {"NativeHandle", [&](auto& w) { return errorOf(w.NativeHandle("settings")); }},
        {"Close", [&](auto& w) { return errorOf(w.Close("settings")); }},
        {"Destroy", [&](auto& w) { return errorOf(w.Destroy("settings")); }},
        {"Eval", [&](auto& w) { return errorOf(w.Eval("settings", "1")); }},
        {"Subscribe", [&](auto& w) { return errorOf(w.Subscribe("settings", [](const WindowEvent&) {})); }},
    };
    for (const auto& [name, operation] : operations) {
        EXPECT_EQ(operation(*m_windows), "Window `settings` not found") << name;
    }
}

TEST_F(Win32WindowManagerTest, ReportsFocusChangesAndTheDestructionToSubscribers) {
    std::vector<std::string> events;
    auto main = Options("main");
    main.onEvent = [&](const WindowEvent& e) {
        if (e.kind == WindowEventKind::FocusChanged) events.push_back(e.focused ? "main focused" : "main blurred");
        if (e.kind == WindowEventKind::Destroyed) events.push_back("main destroyed");
    };
    ASSERT_TRUE(m_windows->Create(main));
    ASSERT_TRUE(m_windows->Show("main"));
    ASSERT_TRUE(m_windows->SetFocus("main"));
    // The focus change may reach the manager through window messages, so the test handles messages
    // until it is noticed. The second window must not take the focus before `main` has really had
    // it, or there would be no blur to record.
    ASSERT_TRUE(PumpUntil([&] { return *m_windows->IsFocused("main"); }));

    auto other = Options("settings");
    other.visible = true;
    ASSERT_TRUE(m_windows->Create(other));
    ASSERT_TRUE(m_windows->SetFocus("settings"));
    ASSERT_TRUE(PumpUntil([&] { return !*m_windows->IsFocused("main"); }));
    EXPECT_EQ(Listed("main")["focused"], false);
    EXPECT_EQ(Listed("settings")["focused"], true);

    ASSERT_TRUE(m_windows->Destroy("main"));
    // Exactly one of each: destroying a window that has already lost the focus must not report a
    // second blur.
    EXPECT_EQ(events, (std::vector<std::string>{"main focused", "main blurred", "main destroyed"}));
}

TEST_F(Win32WindowManagerTest, TellsAConnectedPageAboutItsWindow) {
    ASSERT_TRUE(m_windows->Create(Options("main")));
    m_channel->Notice("main", "l1", "started");
    EXPECT_EQ(*m_windows->IsPageConnected("main"), true);
    m_channel->Take();
    ASSERT_TRUE(m_windows->SetSize("main", {700, 500, PixelUnit::Physical}));
    bool resized = false;
    // A size change may cause other messages too, so the loop picks out the right kind. Each
    // resize overwrites the flag, so the last one sent has to carry 700 by 500.
    for (const auto& sent : m_channel->Take()) {
        const json& payload = sent.payload;
        if (payload["kind"] == "window-event" && payload["event"] == "resized") {
            resized = payload["payload"] == json({{"width", 700}, {"height", 500}});
        }
    }
    EXPECT_TRUE(resized) << "the page heard no resize to 700 x 500";
}

TEST_F(Win32WindowManagerTest, ReportsThePageLoadsOfItsWindow) {
    std::vector<framework::PageLoadStage> stages;
    auto options = Options("settings");
    options.pageQuery = "page=settings";
    options.initScripts = {"theme()"};
    options.onEvent = [&](const WindowEvent& e) {
        if (e.kind == WindowEventKind::PageLoad) stages.push_back(e.pageLoad.stage);
    };
    ASSERT_TRUE(m_windows->Create(options));
    // Empties the record before the page starts, so that sent[0] is the first message caused by
    // the start: the init scripts have to come before anything else.
    m_channel->Take();
    m_channel->Notice("settings", "l1", "started");
    m_channel->Notice("settings", "l1", "finished");
    EXPECT_EQ(stages, (std::vector{framework::PageLoadStage::Started, framework::PageLoadStage::Finished}));
    const auto sent = m_channel->Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].payload["kind"], "init-scripts");
    EXPECT_EQ(Listed("settings")["pageConnected"], true);
}

TEST_F(Win32WindowManagerTest, LogicalAndPhysicalSizesAgreeAtScaleOne) {
    struct Case {
        bool decorations;
        bool outerLarger;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.decorations ? "decorated" : "undecorated");
        auto options = Options("sized");
        options.decorations = c.decorations;
        options.innerSize = {832, 632, PixelUnit::Logical};
        options.minInnerSize = framework::WindowSize{672, 472, PixelUnit::Logical};
        ASSERT_TRUE(m_windows->Create(options));
        // The numbers below hold at scale 1 only, where 832 logical units are 832 pixels. On a
        // scaled display the test stops here and does not go on to compare sizes that cannot
        // match.
        ASSERT_EQ(*m_windows->ScaleFactor("sized"), 1.0);
        EXPECT_EQ(*m_windows->InnerSize("sized"), (PhysicalSize{832, 632}));
        const PhysicalSize outer = *m_windows->OuterSize("sized");
        if (c.outerLarger) {
            EXPECT_GT(outer.width, 832);
            EXPECT_GT(outer.height, 632);
        } else {
            EXPECT_EQ(outer, (PhysicalSize{832, 632}));
        }
        ASSERT_TRUE(m_windows->SetSize("sized", {1312, 752, PixelUnit::Logical}));
        EXPECT_EQ(*m_windows->InnerSize("sized"), (PhysicalSize{1312, 752}));
        // The minimum inner size holds for sizes set by the program too.
        ASSERT_TRUE(m_windows->SetSize("sized", {100, 100, PixelUnit::Physical}));
        // The request for 100 by 100 is not refused: it succeeds, and both sides are raised to the
        // minimum.
        EXPECT_EQ(*m_windows->InnerSize("sized"), (PhysicalSize{672, 472}));
        // Both rounds use the label `sized`, so without this the second Create would be refused as
        // a label in use.
        ASSERT_TRUE(m_windows->Destroy("sized"));
    }
}

TEST_F(Win32WindowManagerTest, CentresOnTheWorkAreaAndMovesByOuterPosition) {
    auto options = Options("main");
    options.centered = true;
    options.decorations = false;
    ASSERT_TRUE(m_windows->Create(options));
    const auto monitor = *m_windows->CurrentMonitor("main");
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->scaleFactor, 1.0);
    const PhysicalPosition position = *m_windows->OuterPosition("main");
    // Half of the free space lies on each side, counted from the work area's own corner, which
    // need not be 0. With a work area of 1024 by 768 at (0, 0) this gives x = (1024 - 640) / 2 =
    // 192 and y = (768 - 480) / 2 = 144. Using the inner size is right only because the window has
    // no frame.
    EXPECT_EQ(position.x, monitor->workAreaPosition.x + (monitor->workAreaSize.width - 640) / 2);
    EXPECT_EQ(position.y, monitor->workAreaPosition.y + (monitor->workAreaSize.height - 480) / 2);

    ASSERT_TRUE(m_windows->SetPosition("main", {40, 30, PixelUnit::Logical}));
    EXPECT_EQ(*m_windows->OuterPosition("main"), (PhysicalPosition{40, 30}));
    EXPECT_EQ(*m_windows->InnerPosition("main"), (PhysicalPosition{40, 30})) << "no frame: inner is outer";
}

TEST_F(Win32WindowManagerTest, FullScreenCoversTheMonitorAndComesBackToTheOldPlace) {
    ASSERT_TRUE(m_windows->Create(Options("main")));
    ASSERT_TRUE(m_windows->SetPosition("main", {50, 60, PixelUnit::Physical}));
    const PhysicalSize outerBefore = *m_windows->OuterSize("main");
    ASSERT_TRUE(m_windows->SetFullscreen("main", true));
    EXPECT_TRUE(*m_windows->IsFullscreen("main"));
    const auto monitor = *m_windows->CurrentMonitor("main");
    ASSERT_TRUE(monitor);
    // It is the inner size that equals the monitor, so the frame takes no room in full screen.
    // Leaving must bring the frame back as well, which the comparison of the outer size below
    // shows.
    EXPECT_EQ(*m_windows->InnerSize("main"), monitor->size);
    ASSERT_TRUE(m_windows->SetFullscreen("main", false));
    EXPECT_FALSE(*m_windows->IsFullscreen("main"));
    EXPECT_EQ(*m_windows->OuterPosition("main"), (PhysicalPosition{50, 60}));
    EXPECT_EQ(*m_windows->OuterSize("main"), outerBefore);
    EXPECT_FALSE(*m_windows->IsVisible("main")) << "leaving full screen showed a hidden window";
}

TEST_F(Win32WindowManagerTest, CreationOptionsAndSettersGiveTheMatchingStyles) {
    auto options = Options("main");
    options.decorations = false;
    options.transparent = true;
    options.skipTaskbar = true;
    options.alwaysOnTop = true;
    options.resizable = false;
    options.minimizable = false;
    options.maximizable = false;
    ASSERT_TRUE(m_windows->Create(options));
    const HWND hwnd = Hwnd("main");
    auto style = [&] { return GetWindowLongPtrW(hwnd, GWL_STYLE); };
    auto exStyle = [&] { return GetWindowLongPtrW(hwnd, GWL_EXSTYLE); };
    EXPECT_TRUE(style() & WS_POPUP);
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, and the check demands that both
    // are clear. Likewise the next mask fails if any one of its three bits is set.
    EXPECT_FALSE(style() & WS_CAPTION);
    EXPECT_FALSE(style() & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(exStyle() & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle() & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(exStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(*m_windows->IsAlwaysOnTop("main"));

    struct Change {
        const char* name;
        std::function<Status()> apply;
        std::function<bool()> holds;
    };
    // The steps run on the same window and their order matters: `not resizable` and `no taskbar
    // button` undo earlier steps, which shows that these setters work in both directions. The
    // window stays undecorated throughout, so the bits must follow the setters without a caption
    // too.
    const std::vector<Change> changes = {
        {"resizable", [&] { return m_windows->SetResizable("main", true); },
         [&] { return (style() & WS_THICKFRAME) != 0; }},
        {"minimizable", [&] { return m_windows->SetMinimizable("main", true); },
         [&] { return (style() & WS_MINIMIZEBOX) != 0; }},
        {"maximizable", [&] { return m_windows->SetMaximizable("main", true); },
         [&] { return (style() & WS_MAXIMIZEBOX) != 0; }},
        {"not always on top", [&] { return m_windows->SetAlwaysOnTop("main", false); },
         [&] { return (exStyle() & WS_EX_TOPMOST) == 0 && !*m_windows->IsAlwaysOnTop("main"); }},
        {"taskbar button", [&] { return m_windows->SetSkipTaskbar("main", false); },
         [&] { return (exStyle() & WS_EX_TOOLWINDOW) == 0 && (exStyle() & WS_EX_APPWINDOW) != 0; }},
        {"not resizable", [&] { return m_windows->SetResizable("main", false); },
         [&] { return (style() & WS_THICKFRAME) == 0; }},
        {"no taskbar button", [&] { return m_windows->SetSkipTaskbar("main", true); },
         [&] { return (exStyle() & WS_EX_TOOLWINDOW) != 0; }},
    };
    for (const auto& change : changes) {
        EXPECT_TRUE(change.apply()) << change.name;
        EXPECT_TRUE(change.holds()) << change.name;
    }
}

TEST_F(Win32WindowManagerTest, ASetIconReplacesAndDestroysTheIconBefore) {
    ASSERT_TRUE(m_windows->Create(Options("main")));
    const HWND hwnd = Hwnd("main");
    auto first = framework::CreateIconFromImage(SolidIcon(32, 200));
    ASSERT_TRUE(first);
    const HICON firstHandle = first->Get();
    ASSERT_TRUE(m_windows->SetIcon("main", std::move(first).value()));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)), firstHandle);
    EXPECT_TRUE(IconIsAlive(firstHandle));

    ASSERT_TRUE(m_windows->SetIconImage("main", SolidIcon(48, 10)));
    const auto secondHandle = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    // The checks that follow need a different handle: if the new icon had the same value as the
    // old one, IconIsAlive(firstHandle) would answer for the new icon.
    EXPECT_NE(secondHandle, firstHandle);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), secondHandle);
    EXPECT_FALSE(IconIsAlive(firstHandle)) << "the replaced icon was not destroyed";
    EXPECT_TRUE(IconIsAlive(secondHandle));

    // A window does not destroy the icons set on it, so the manager has to free the last one
    // together with the window.
    ASSERT_TRUE(m_windows->Destroy("main"));
    EXPECT_FALSE(IconIsAlive(secondHandle)) << "the window's last icon outlived it";
}

TEST_F(Win32WindowManagerTest, RefusesIconImagesThatDoNotMatchTheirSize) {
    ASSERT_TRUE(m_windows->Create(Options("main")));
    framework::IconImage wrong = SolidIcon(16, 1);
    // 16 x 16 pixels need 1024 bytes; with 1023 the data no longer matches the stated size.
    wrong.rgba.pop_back();
    EXPECT_FALSE(m_windows->SetIconImage("main", wrong));
    // An image without pixels has to be refused as well, although no bytes would match a size of
    // nothing.
    EXPECT_FALSE(m_windows->SetIconImage("main", framework::IconImage{}));
}

TEST_F(Win32WindowManagerTest, AScaleChangeMovesToTheSuggestedRectangleAndIsReported) {
    std::optional<WindowEvent> scaled;
    auto options = Options("main");
    // Without a frame the suggested outer rectangle is also the inner size, so the size in the
    // event can be compared with it directly.
    options.decorations = false;
    options.onEvent = [&](const WindowEvent& e) {
        if (e.kind == WindowEventKind::ScaleFactorChanged) scaled = e;
    };
    ASSERT_TRUE(m_windows->Create(options));
    // What the system sends when the window moves to a 200 % display.
    RECT suggested{100, 100, 100 + 1280, 100 + 960};
    // The message carries the new DPI for both axes in wParam and the suggested rectangle in
    // lParam. 96 DPI is 100 %, so 192 / 96 gives the scale factor 2.0. SendMessageW returns after
    // the window has handled the message, so `scaled` can be read right away.
    SendMessageW(Hwnd("main"), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->scaleFactor, 2.0);
    EXPECT_EQ(scaled->size, (PhysicalSize{1280, 960}));
    EXPECT_EQ(*m_windows->OuterPosition("main"), (PhysicalPosition{100, 100}));
}

TEST_F(Win32WindowManagerTest, ACloseRequestDestroysTheWindowUnlessAHandlerOrThePageKeepsIt) {
    bool prevent = true;
    int requests = 0;
    auto options = Options("settings");
    options.onEvent = [&](const WindowEvent& e) {
        if (e.kind != WindowEventKind::CloseRequested) return;
        ++requests;
        if (prevent) e.closeRequest->Prevent();
    };
    ASSERT_TRUE(m_windows->Create(options));
    // Close succeeds although the window stays: it only asks, and Prevent settles the outcome.
    ASSERT_TRUE(m_windows->Close("settings"));
    EXPECT_TRUE(m_windows->Exists("settings"));
    // The system's close (Alt+F4, the taskbar) takes the same road.
    SendMessageW(Hwnd("settings"), WM_CLOSE, 0, 0);
    EXPECT_TRUE(m_windows->Exists("settings"));
    EXPECT_EQ(requests, 2);

    // A page that handles close requests is asked instead, and the window stays for it.
    prevent = false;
    m_channel->Notice("settings", "l1", "started");
    m_channel->Notice("settings", "l1", "close-requests", {{"handle", true}});
    m_channel->Take();
    ASSERT_TRUE(m_windows->Close("settings"));
    EXPECT_TRUE(m_windows->Exists("settings"));
    const auto sent = m_channel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload["kind"], "window-event");
    EXPECT_EQ(sent[0].payload["event"], "close-requested");

    m_channel->Notice("settings", "l1", "close-requests", {{"handle", false}});
    ASSERT_TRUE(m_windows->Close("settings"));
    EXPECT_FALSE(m_windows->Exists("settings"));
    // Close and WM_CLOSE while prevented make 2, the request left to the page is the third and the
    // last Close the fourth. So the program's handler hears of a request even when the page is the
    // one to decide.
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(m_channel->closedPages, std::vector<std::string>{"settings"});
}

TEST_F(Win32WindowManagerTest, AHandlerMayDestroyTheWindowWhoseEventItHears) {
    auto options = Options("main");
    options.onEvent = [&](const WindowEvent& e) {
        if (e.kind == WindowEventKind::CloseRequested) {
            // The window goes away while its own event is still being delivered. Close must cope
            // with that and still report success, so code that runs after a handler cannot count
            // on the window being there.
            EXPECT_TRUE(m_windows->Destroy("main"));
        }
    };
    ASSERT_TRUE(m_windows->Create(options));
    ASSERT_TRUE(m_windows->Close("main"));
    EXPECT_FALSE(m_windows->Exists("main"));
}

TEST_F(Win32WindowManagerTest, CallsFromAnotherThreadRunOnTheMainThread) {
    const DWORD mainThread = GetCurrentThreadId();
    std::atomic<DWORD> handlerThread{0};
    std::promise<std::string> workerReport;
    std::thread worker([&] {
        // Failures are collected as text and do not end the worker early, so it still reaches
        // set_value and Quit; without these the loop would run until the time-out.
        std::string report;
        auto options = Options("main");
        options.onEvent = [&](const WindowEvent&) { handlerThread = GetCurrentThreadId(); };
        if (!m_windows->Create(options)) report += "create failed; ";
        if (!m_windows->Show("main")) report += "show failed; ";
        auto visible = m_windows->IsVisible("main");
        if (!visible || !*visible) report += "not visible; ";
        auto size = m_windows->InnerSize("main");
        if (!size || !(*size == PhysicalSize{640, 480})) report += "wrong size; ";
        auto hwnd = framework::WindowHandle(*m_windows, "main");
        // A window belongs to the thread that created it and gets its messages there. One made on
        // the worker would receive nothing from the main loop.
        if (!hwnd || GetWindowThreadProcessId(*hwnd, nullptr) != mainThread) report += "window of another thread; ";
        if (!m_windows->Destroy("main")) report += "destroy failed; ";
        workerReport.set_value(report);
        m_loop->Quit(0);
    });
    // A worker that hangs must not hang the test.
    std::thread watchdog([&, done = workerReport.get_future()]() mutable {
        // Waits for the worker's report. If none comes in time it ends the loop itself with code
        // 1, which the check on Run turns into a failure.
        if (done.wait_for(kTimeout) != std::future_status::ready) {
            m_loop->Quit(1);
        } else {
            EXPECT_EQ(done.get(), "");
        }
    });
    // The loop has to run before the joins, because it carries out the worker's calls; joining
    // first would leave both threads waiting for each other.
    EXPECT_EQ(m_loop->Run(), 0) << "the worker did not finish in time";
    watchdog.join();
    worker.join();
    EXPECT_EQ(handlerThread.load(), mainThread);
}

TEST_F(Win32WindowManagerTest, ShutDownDestroysEveryWindowAndRefusesNewOnes) {
    ASSERT_TRUE(m_windows->Create(Options("main")));
    ASSERT_TRUE(m_windows->Create(Options("settings")));
    const HWND main = Hwnd("main");
    // The fixture's destructor calls Shutdown again after this, so a repeated call must do no
    // harm.
    m_windows->Shutdown();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(m_windows->Labels().empty());
    // No window holds the label `main` any more, so it is the shutdown and not the label that
    // causes the refusal.
    EXPECT_FALSE(m_windows->Create(Options("main")));
    EXPECT_EQ(ReadJson(m_listPath)["windows"], json::array());
    // From another thread, nothing waits for a main loop that is done with windows.
    auto later = std::async(std::launch::async, [&] { return m_windows->Show("main"); });
    // The main thread sits in this wait and handles no messages, so a call that still depended on
    // it would run into the time-out.
    ASSERT_EQ(later.wait_for(kTimeout), std::future_status::ready);
    EXPECT_FALSE(later.get());
}

// The way the program wires it: the window system as managed state, filled by the plug-in,
// its windows reachable by pages through the plug-in and destroyed at exit.
TEST(WindowSystemTest, ThePluginGivesTheApplicationWindowsAndTakesThemAwayAtExit) {
    // One object with two holders: the plug-in fills it with the manager, and managed state lets
    // the setup function reach the same object through app.State.
    auto system = std::make_shared<framework::WindowSystem>();
    framework::AppBuilder builder;
    builder.Config({"com.example.window-test", "Test", "0.0.0"})
        .Loop(framework::CreateWin32MainLoop())
        .Threads(1, 1)
        .Authorizer([](const std::string&, const std::string&) { return true; })
        .AddPlugin(std::make_unique<framework::WindowPlugin>(system));
    builder.Manage(system);
    HWND hwnd = nullptr;
    std::promise<std::pair<bool, std::string>> answer;
    builder.Setup([&](const framework::AppHandle& app) -> Status {
        auto windows = app.State<framework::WindowSystem>().Manager();
        if (!windows) return Err("no window manager");
        if (auto created = windows->Create(PlainOptions("main")); !created) return created;
        if (auto shown = windows->Show("main"); !shown) return shown;
        hwnd = *framework::WindowHandle(*windows, "main");
        framework::InvokeRequest request;
        request.command = "plugin:window|is_visible";
        request.windowLabel = "main";
        app.Route(std::move(request), framework::Responder("is_visible", [&answer, app](bool ok, std::string text) {
                      // The answer is stored before Exit is called, so it is there once Run
                      // returns.
                      answer.set_value({ok, text});
                      app.Exit(0);
                  }));
        return {};
    });
    auto app = builder.Build();
    ASSERT_TRUE(app) << app.error();
    auto handle = (*app)->Handle();
    auto done = answer.get_future().share();
    std::thread watchdog([handle, done] {
        if (done.wait_for(kTimeout) != std::future_status::ready) handle.Exit(1);
    });
    const int code = (*app)->Run();
    watchdog.join();
    EXPECT_EQ(code, 0) << "the page's call was not answered in time";
    // By now the answer must be there. Without this assertion, get() would block for good after a
    // run that the watchdog ended.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(done.get(), (std::pair<bool, std::string>{true, "true"}));
    // The test still holds `system`, so the manager is not gone merely because its holder was
    // destroyed: it has to be taken out at exit.
    EXPECT_FALSE(system->Manager()) << "the window system outlived the loop";
    EXPECT_FALSE(IsWindow(hwnd)) << "a window outlived the loop";
}

}  // namespace
}  // namespace pinnacove
