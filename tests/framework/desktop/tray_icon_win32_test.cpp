/*
 * Runs tray icons against the shell of the machine and checks both what the shell knows and what
 * the handlers receive. The tests build their options with LaunchpadTray, whose handlers write to
 * a Journal on the test's stack; messages posted to the icon's native window reach those handlers
 * once the test thread pumps its queue. Posted messages keep their order, so a recognisable last
 * message proves that the earlier ones were handled. The popup menu blocks the test thread in a
 * modal loop, so that test works the menu from a second thread.
 */
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text_encoding.h"
#include "framework/app.h"
#include "framework/desktop/tray_icon.h"
#include "win32_pump.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;
using framework::ButtonState;
using framework::MouseButton;
using framework::TrayIcon;
using framework::TrayIconEvent;
using framework::TrayIconOptions;
using framework::TrayMenuEntry;
using framework::TrayMenuEvent;
using testing::PumpFor;
using testing::PumpUntil;

// The handlers hold a reference to it, so a test has to declare its Journal before the icon, to
// have the icon destroyed first. It has no lock: the tests read it on the thread that pumps the
// messages, which is where the handlers are expected to run.
struct Journal {
    std::vector<TrayIconEvent> clicks;
    std::vector<std::string> picks;
    // Windows never gives out thread id 0, so comparing this with a real id also fails when no
    // handler ran at all.
    DWORD handlerThread = 0;
};

// The tests reach these entries by position, such as menu[5] for quit or CommandOf(2) for the
// toggle, so moving or inserting an entry here changes what they check.
TrayIconOptions LaunchpadTray(Journal& journal, bool menuOnLeftClick = true) {
    TrayIconOptions options;
    options.id = "main";
    // LoadIconW with a null instance returns a shared system icon that must not be destroyed.
    // CopyIcon makes a separate handle that its owner may destroy.
    options.image.Reset(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)));
    options.tooltip = "Pinnacove";
    // The status entry starts disabled through its last argument; the tests rely on that to see it
    // greyed and its command ignored.
    options.menu = {
        TrayMenuEntry::Item("tray-status", "Launchpad: hidden", false),
        TrayMenuEntry::Separator(),
        TrayMenuEntry::Item("tray-toggle-launchpad", "Show Launchpad"),
        TrayMenuEntry::Item("tray-open-settings", "Open Settings"),
        TrayMenuEntry::Separator(),
        TrayMenuEntry::Item("tray-quit", "Quit Pinnacove"),
    };
    options.menuOnLeftClick = menuOnLeftClick;
    options.onIconEvent = [&journal](const TrayIconEvent& event) {
        journal.handlerThread = GetCurrentThreadId();
        journal.clicks.push_back(event);
    };
    options.onMenuEvent = [&journal](const TrayMenuEvent& event) {
        journal.handlerThread = GetCurrentThreadId();
        journal.picks.push_back(event.itemId);
    };
    return options;
}

// Whether the shell still knows the icon: modifying an icon that is not there fails.
bool ShellHasIcon(const TrayIcon::NativeInfo& native) {
    NOTIFYICONDATAW nid{};
    // The shell tells the structure's version from cbSize, and finds the icon by the pair of
    // window and id. Both have to match what was registered.
    nid.cbSize = sizeof(nid);
    nid.hWnd = native.window;
    nid.uID = native.iconId;
    // NIF_TIP marks only the tooltip as valid, so the probe leaves the image and the callback
    // message alone. A successful probe does overwrite the tooltip shown by the shell with
    // "probe".
    nid.uFlags = NIF_TIP;
    wcscpy(nid.szTip, L"probe");
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// Posts a notice exactly as the shell sends it for the icon's callback version.
void PostNotice(const TrayIcon& icon, UINT notice, POINT at = {40, 30}) {
    const auto native = icon.Native();
    if (native.version4) {
        // Version 4 puts the position in wParam and packs the notice (low word) with the icon id
        // (high word) in lParam. For WM_LBUTTONDOWN (0x0201) at {40, 30} and icon id 4 that gives
        // wParam 0x001E0028 and lParam 0x00040201.
        PostMessageW(native.window, native.callbackMessage, MAKEWPARAM(at.x, at.y), MAKELPARAM(notice, native.iconId));
    } else {
        // The older layout gives the id all of wParam and the notice all of lParam. There is no
        // room for a position, so `at` is dropped and position checks make sense for version 4
        // only.
        PostMessageW(native.window, native.callbackMessage, native.iconId, notice);
    }
}

TEST(Win32TrayIcon, IsAddedChangedAndRemovedInTheNotificationArea) {
    Journal journal;
    framework::TrayIcons icons;
    auto icon = icons.Add(LaunchpadTray(journal));
    ASSERT_TRUE(icon) << icon.error();
    // Copied before the removal, because the window handle and icon id are needed afterwards to
    // ask Windows whether both are gone.
    const auto native = (*icon)->Native();
    EXPECT_TRUE(ShellHasIcon(native));
    EXPECT_TRUE((*icon)->SetTooltip("Pinnacove"));
    EXPECT_EQ(icons.ById("main"), *icon);

    // The refused second icon must not disturb the first one: the removal below still has to find
    // `main`.
    const auto twice = icons.Add(LaunchpadTray(journal));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "Failed to add tray icon `main`: an icon with this id exists");

    ASSERT_TRUE(icons.Remove("main"));
    EXPECT_FALSE(ShellHasIcon(native));
    EXPECT_FALSE(IsWindow(native.window));
    EXPECT_EQ(icons.ById("main"), nullptr);
    // The pointer from Add still refers to the icon object after the removal. A late call through
    // it has to answer with an error, as there is no window or shell entry left to change.
    const auto late = (*icon)->SetItemText("tray-quit", "Quit");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "Failed to set the text of tray menu item `tray-quit`: the icon `main` was removed");
}

nlohmann::json ReadTrayList(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off. A missing file reads as empty text, which is
    // not JSON, so it gives a discarded value here instead of a throw.
    return nlohmann::json::parse(text.str(), nullptr, false);
}

TEST(Win32TrayIcon, TheTrayListFollowsTheIconFromAnyThreadUntilItIsRemoved) {
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("pinnacove-tray-list-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "tray.json";
    Journal journal;
    framework::TrayIcons icons(std::make_shared<framework::TrayListFile>(path));
    auto icon = icons.Add(LaunchpadTray(journal));
    ASSERT_TRUE(icon) << icon.error();
    const auto native = (*icon)->Native();

    auto listed = ReadTrayList(path);
    ASSERT_EQ(listed["icons"].size(), 1u) << listed.dump();
    EXPECT_EQ(listed["pid"], GetCurrentProcessId());
    const auto& entry = listed["icons"][0];
    EXPECT_EQ(entry["id"], "main");
    EXPECT_EQ(entry["tooltip"], "Pinnacove");
    EXPECT_EQ(entry["menuOpen"], false);
    // What a stand-in for the shell needs to post the icon's notices.
    EXPECT_EQ(entry["native"]["iconId"], native.iconId);
    EXPECT_EQ(entry["native"]["callbackMessage"], native.callbackMessage);
    EXPECT_EQ(entry["native"]["version4"], native.version4);
    // A command number is the entry's index plus one, so quit at index 5 is listed with command 6.
    EXPECT_EQ(entry["menu"][5],
              nlohmann::json::parse(R"({"command":6,"id":"tray-quit","text":"Quit Pinnacove","enabled":true})"));

    // The language listener relabels from another thread; the list shows it at once.
    std::thread([&] {
        // The test thread sits in join() and pumps nothing meanwhile, so these calls have to
        // finish without waiting for the window's thread. Otherwise both threads would wait for
        // each other.
        EXPECT_TRUE((*icon)->SetItemText("tray-quit", "退出 Pinnacove"));
        EXPECT_TRUE((*icon)->SetItemEnabled("tray-open-settings", false));
        EXPECT_TRUE((*icon)->SetTooltip("Pinnacove (1)"));
    }).join();
    listed = ReadTrayList(path);
    EXPECT_EQ(listed["icons"][0]["menu"][5]["text"], "退出 Pinnacove");
    EXPECT_EQ(listed["icons"][0]["menu"][3]["enabled"], false);
    EXPECT_EQ(listed["icons"][0]["tooltip"], "Pinnacove (1)");

    icons.RemoveAll();
    // Removing the last icon leaves the file in place with an empty array, so a reader can tell
    // "no icons" from "no list".
    EXPECT_EQ(ReadTrayList(path)["icons"], nlohmann::json::array());
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(Win32TrayIcon, ShellNoticesBecomeClickEventsWithButtonAndDirection) {
    Journal journal;
    // With the left-click menu off, the left-button notices in the table can be checked as plain
    // click events, with no modal menu in the way.
    auto icon = TrayIcon::Create(LaunchpadTray(journal, /*menuOnLeftClick=*/false));
    ASSERT_TRUE(icon) << icon.error();
    using Kind = TrayIconEvent::Kind;
    const struct {
        UINT notice;
        // An empty value marks a notice that must produce no event at all, such as a mouse move.
        std::optional<TrayIconEvent> event;
    } cases[] = {
        {WM_LBUTTONDOWN, TrayIconEvent{Kind::Click, MouseButton::Left, ButtonState::Pressed}},
        {WM_LBUTTONUP, TrayIconEvent{Kind::Click, MouseButton::Left, ButtonState::Released}},
        {WM_RBUTTONDOWN, TrayIconEvent{Kind::Click, MouseButton::Right, ButtonState::Pressed}},
        {WM_MBUTTONDOWN, TrayIconEvent{Kind::Click, MouseButton::Middle, ButtonState::Pressed}},
        {WM_MBUTTONUP, TrayIconEvent{Kind::Click, MouseButton::Middle, ButtonState::Released}},
        {WM_LBUTTONDBLCLK, TrayIconEvent{Kind::DoubleClick, MouseButton::Left, ButtonState::Pressed}},
        {WM_MOUSEMOVE, std::nullopt},
    };
    for (const auto& c : cases) {
        journal.clicks.clear();
        PostNotice(**icon, c.notice, {40, 30});
        // Notices are handled in order: once this one is in, the one above has been handled.
        PostNotice(**icon, WM_RBUTTONDBLCLK);
        // A right double-click appears nowhere in the table, so it cannot be mistaken for the
        // event of the case under test.
        const auto sentinelSeen = [&] {
            return !journal.clicks.empty() && journal.clicks.back().kind == Kind::DoubleClick &&
                   journal.clicks.back().button == MouseButton::Right;
        };
        ASSERT_TRUE(PumpUntil(sentinelSeen, 5s)) << "notice " << c.notice;
        // Two clicks are the case's own event followed by the sentinel. For WM_MOUSEMOVE the
        // sentinel has to stand alone, giving one.
        ASSERT_EQ(journal.clicks.size(), c.event ? 2u : 1u) << "notice " << c.notice;
        if (!c.event) continue;
        const auto& event = journal.clicks.front();
        EXPECT_EQ(event.kind, c.event->kind) << c.notice;
        EXPECT_EQ(event.button, c.event->button) << c.notice;
        EXPECT_EQ(event.state, c.event->state) << c.notice;
        if ((*icon)->Native().version4) {
            EXPECT_EQ(event.position.x, 40);
            EXPECT_EQ(event.position.y, 30);
        }
        EXPECT_EQ(journal.handlerThread, GetCurrentThreadId());
    }
    // Notices for another icon of the same window are not this icon's.
    journal.clicks.clear();
    const auto native = (*icon)->Native();
    if (native.version4) {
        // The id sits in the high word of lParam here and in wParam in the older layout, so the
        // foreign id has to be placed to suit each.
        PostMessageW(native.window, native.callbackMessage, 0, MAKELPARAM(WM_LBUTTONDOWN, native.iconId + 100));
    } else {
        PostMessageW(native.window, native.callbackMessage, native.iconId + 100, WM_LBUTTONDOWN);
    }
    PostNotice(**icon, WM_RBUTTONDBLCLK);
    ASSERT_TRUE(PumpUntil([&] { return !journal.clicks.empty(); }, 5s));
    // One click means that only the sentinel came through and the notice with the foreign id was
    // dropped.
    EXPECT_EQ(journal.clicks.size(), 1u);
    EXPECT_EQ(journal.clicks.front().kind, Kind::DoubleClick);
    (*icon)->Remove();
}

TEST(Win32TrayIcon, MenuCommandsNameTheItemUnlessItIsDisabled) {
    Journal journal;
    auto icon = TrayIcon::Create(LaunchpadTray(journal));
    ASSERT_TRUE(icon) << icon.error();
    const auto native = (*icon)->Native();
    // Entries: 0 status (disabled), 1 separator, 2 toggle, 3 settings, 4 separator, 5 quit.
    for (const std::size_t index : {0u, 1u, 5u, 2u}) {
        // This posts commands 1, 2, 6 and 3. The first two name the disabled status item and a
        // separator and must be ignored, which leaves quit and then the toggle as the picks.
        PostMessageW(native.window, WM_COMMAND, MAKEWPARAM(framework::TrayMenuModel::CommandOf(index), 0), 0);
    }
    // Handled in order, so by the second pick the two ignored commands have been seen.
    ASSERT_TRUE(PumpUntil([&] { return journal.picks.size() >= 2; }, 5s));
    EXPECT_EQ(journal.picks, (std::vector<std::string>{"tray-quit", "tray-toggle-launchpad"}));

    // Enabled later from another thread, the status item can be picked.
    std::thread([&] { EXPECT_TRUE((*icon)->SetItemEnabled("tray-status", true)); }).join();
    // The same command that was ignored above; only the enabled flag has changed since.
    PostMessageW(native.window, WM_COMMAND, MAKEWPARAM(framework::TrayMenuModel::CommandOf(0), 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return journal.picks.size() == 3; }, 5s));
    EXPECT_EQ(journal.picks.back(), "tray-status");
    (*icon)->Remove();
}

// The popup menu window of this process, once it is on screen.
HWND WaitForPopupMenu(DWORD thread, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // "#32768" is the window class of Windows menus. Other processes may have menus open too,
        // so each search continues after the last window found until one belongs to `thread` and
        // is visible.
        for (HWND menu = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu;
             menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) {
            if (GetWindowThreadProcessId(menu, nullptr) == thread && IsWindowVisible(menu)) return menu;
        }
        // Nothing to wait on for another thread's menu: look again shortly.
        WaitForSingleObject(GetCurrentThread(), 10);
    }
    return nullptr;
}

std::string ItemText(HMENU menu, UINT position) {
    // The buffer starts zeroed, so an entry without text, such as a separator, comes back as "".
    // Texts are cut at 255 characters.
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return WideToUtf8(text);
}

// Both vectors are filled in step, so the same index in each describes the same menu position.
struct MenuSnapshot {
    std::vector<std::string> texts;
    std::vector<bool> grayed;
};

MenuSnapshot Snapshot(HMENU menu) {
    MenuSnapshot snapshot;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        snapshot.texts.push_back(ItemText(menu, i));
        snapshot.grayed.push_back((GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0);
    }
    return snapshot;
}

// Checks the open menu against the model, changes two texts from this (other) thread and
// waits for the open menu to show them, then walks down to the toggle item and chooses it as
// a keyboard user would. Answers "" or what went wrong, having closed the menu then.
std::string DriveTheMenu(DWORD mainThread, TrayIcon& icon) {
    HWND popup = WaitForPopupMenu(mainThread, 10s);
    if (!popup) return "the menu never opened";
    // The key is posted, not sent, so that the menu's modal loop takes it from the queue like real
    // keyboard input. Without this the test thread would stay inside that loop.
    const auto fail = [popup](std::string why) {
        PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        return why;
    };
    // MN_GETHMENU asks a popup window for the menu it shows. The call crosses to the test thread
    // and is answered from within the modal loop there.
    auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    if (!menu) return fail("the menu window gave no menu");
    const MenuSnapshot first = Snapshot(menu);
    const std::vector<std::string> texts = {"Launchpad: hidden", "", "Show Launchpad",
                                            "Open Settings",     "", "Quit Pinnacove"};
    if (first.texts != texts) return fail("unexpected item texts, first: " + first.texts.front());
    if (!first.grayed[0] || first.grayed[2]) return fail("the status item should be the only grey one");

    if (!icon.SetItemText("tray-status", "启动台当前: 已显示")) return fail("SetItemText failed");
    if (!icon.SetItemText("tray-toggle-launchpad", "隐藏启动台")) return fail("SetItemText failed");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The open menu may be redrawn some time after SetItemText returns, so both texts are polled
    // for up to 5 s.
    while (ItemText(menu, 0) != "启动台当前: 已显示" || ItemText(menu, 2) != "隐藏启动台") {
        if (std::chrono::steady_clock::now() > deadline) return fail("the open menu kept " + ItemText(menu, 0));
        // A running thread's handle is not signalled, so this wait simply lasts its 10 ms.
        WaitForSingleObject(GetCurrentThread(), 10);
    }
    // Builds a mask with bit i set for a highlighted item i. Only the toggle highlighted gives 1
    // << 2, which is 4; comparing the whole mask rules out a second highlighted item.
    const auto highlighted = [menu] {
        UINT bits = 0;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (GetMenuState(menu, i, MF_BYPOSITION) & MF_HILITE) bits |= 1u << i;
        }
        return bits;
    };
    // The number of Down keys needed is not assumed. Every step looks at the highlight first, so
    // it does not matter whether the greyed status item takes it on the way; ten steps bound the
    // search.
    for (int step = 0; step < 10; ++step) {
        if (highlighted() == (1u << 2)) {
            PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
            return {};
        }
        const UINT before = highlighted();
        PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
        const auto moved = std::chrono::steady_clock::now() + 2s;
        // The next key waits until this one has moved the highlight. Keys sent ahead could pile up
        // and carry the highlight past the toggle.
        while (highlighted() == before && std::chrono::steady_clock::now() < moved) {
            WaitForSingleObject(GetCurrentThread(), 10);
        }
    }
    return fail("the toggle item never got the highlight");
}

TEST(Win32TrayIcon, ARightClickOpensTheMenuThatFollowsChangesAndReportsThePick) {
    Journal journal;
    auto created = TrayIcon::Create(LaunchpadTray(journal));
    ASSERT_TRUE(created) << created.error();
    std::shared_ptr<TrayIcon> icon = *created;
    const DWORD mainThread = GetCurrentThreadId();

    // The menu is modal on this thread; a second thread looks at it and works it. Whatever
    // goes wrong there closes the menu, so that the test fails instead of hanging.
    std::atomic<bool> driverDone{false};
    // The async policy forces a real thread. A deferred task would run only at driver.get(), after
    // the pumping below, and nobody would work the menu.
    auto driver = std::async(std::launch::async, [&]() -> std::string {
        const std::string outcome = DriveTheMenu(mainThread, *icon);
        driverDone = true;
        // WM_NULL does nothing by itself but wakes the pump. The flag is set before it, so the
        // woken pump already sees the driver as done.
        PostThreadMessageW(mainThread, WM_NULL, 0, 0);
        return outcome;
    });

    const bool version4 = icon->Native().version4;
    PostNotice(*icon, WM_RBUTTONDOWN);
    PostNotice(*icon, WM_RBUTTONUP);
    // A version 4 shell follows the right-button notices with WM_CONTEXTMENU, so it is posted for
    // that version only.
    if (version4) PostNotice(*icon, WM_CONTEXTMENU);
    // The menu's modal loop runs inside this pump's dispatch, so the 30 s are looked at only once
    // the menu has closed. The time limits in DriveTheMenu are what bound the open menu.
    PumpUntil([&] { return !journal.picks.empty() || driverDone; }, 30s);
    // The pick arrives after the menu has closed; give it the time to come in.
    PumpUntil([&] { return !journal.picks.empty(); }, 5s);
    // Checked before the journal, since its text names the step that went wrong.
    ASSERT_EQ(driver.get(), "");
    EXPECT_EQ(journal.picks, std::vector<std::string>{"tray-toggle-launchpad"});
    // Opening the menu does not swallow the click: press and release are both reported, and
    // WM_CONTEXTMENU adds no third event.
    ASSERT_EQ(journal.clicks.size(), 2u);
    EXPECT_EQ(journal.clicks[0].button, MouseButton::Right);
    EXPECT_EQ(journal.clicks[0].state, ButtonState::Pressed);
    EXPECT_EQ(journal.clicks[1].state, ButtonState::Released);
    EXPECT_EQ(journal.handlerThread, mainThread);
    // The model keeps what the other thread set.
    EXPECT_EQ(icon->MenuEntries()[0].text, "启动台当前: 已显示");
    icon->Remove();
}

TEST(Win32TrayIcon, ComesBackWhenTheTaskbarIsCreatedAgain) {
    Journal journal;
    auto icon = TrayIcon::Create(LaunchpadTray(journal));
    ASSERT_TRUE(icon) << icon.error();
    const auto native = (*icon)->Native();
    // The shell lost the icon, as when Explorer restarts.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = native.window;
    nid.uID = native.iconId;
    // Deletes the entry behind the icon object's back: its window lives on while the shell no
    // longer knows it.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    ASSERT_FALSE(ShellHasIcon(native));
    // A broadcast reaches top-level windows only; sending it to the one window is the same.
    SendMessageW(native.window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(ShellHasIcon(native));
    (*icon)->Remove();
}

TEST(Win32TrayIcon, ThePluginRemovesEveryIconAtTheExitEventAndLetsTheHandlersGo) {
    framework::TrayPlugin plugin;
    EXPECT_EQ(plugin.Name(), "tray");
    Journal journal;
    auto options = LaunchpadTray(journal);
    // Its use count shows whether the handler that captured it still exists: one for this variable
    // and one for each live copy of the handler.
    auto held = std::make_shared<int>(0);
    options.onMenuEvent = [held](const TrayMenuEvent&) { ++*held; };
    // Moved and not copied, since a copy left in `options` would keep the count above 1 at the
    // end.
    auto icon = plugin.Icons()->Add(std::move(options));
    ASSERT_TRUE(icon) << icon.error();
    const auto native = (*icon)->Native();
    const framework::AppHandle handle(nullptr);
    // An exit request alone must leave the icon in place; only the final Exit event takes it away.
    plugin.OnRunEvent(handle, {framework::RunEventKind::ExitRequested});
    EXPECT_TRUE(ShellHasIcon(native));
    plugin.OnRunEvent(handle, {framework::RunEventKind::Exit});
    EXPECT_FALSE(ShellHasIcon(native));
    EXPECT_EQ(plugin.Icons()->ById("main"), nullptr);
    // Back to 1 although `icon` is still held here, so the removal itself let go of the handlers
    // and not the icon's destructor.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_TRUE((*icon)->Removed());
}

}  // namespace
}  // namespace pinnacove
