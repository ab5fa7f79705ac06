#include <windows.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/win32/handles.h"
#include "base/win32/system_error.h"
#include "base/win32/window_class.h"
#include "framework/app.h"
#include "framework/desktop/global_shortcut.h"
#include "win32_pump.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;
using framework::GlobalShortcuts;
using framework::ShortcutEvent;
using framework::ShortcutState;
using testing::PumpFor;
using testing::PumpUntil;
using testing::SendKeys;

// Presses keys and lets go of them again when it goes out of scope, even when the test stops
// early, so that no key stays down for whatever runs next. The key state is shared by the
// whole session: only the test that pressed a key may release it.
class HeldKeys {
public:
    bool Press(std::initializer_list<WORD> keys) {
        m_keys.insert(m_keys.end(), keys.begin(), keys.end());
        return SendKeys(keys, false);
    }
    ~HeldKeys() {
        for (auto it = m_keys.rbegin(); it != m_keys.rend(); ++it) SendKeys({*it}, true);
    }

private:
    std::vector<WORD> m_keys;
};

// Each test holds its own key combination, so runs in parallel do not take each other's.
class Win32GlobalShortcuts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shortcuts.Start(&framework::CreateWin32HotKeyHost)); }

    // Another window of this session holding a hot key, as another program would.
    static win32::UniqueHwnd OtherWindow() {
        win32::EnsureWindowClass(L"PinnacoveShortcutTestOther", &DefWindowProcW);
        return win32::UniqueHwnd(CreateWindowExW(0, L"PinnacoveShortcutTestOther", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                 nullptr, GetModuleHandleW(nullptr), nullptr));
    }

    GlobalShortcuts shortcuts;
};

bool IsDown(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

TEST_F(Win32GlobalShortcuts, ReportsThePressAndLaterTheReleaseOnTheMainThread) {
    const DWORD mainThread = GetCurrentThreadId();
    std::vector<ShortcutState> states;
    bool offMain = false;
    ASSERT_TRUE(shortcuts.Register("Ctrl+Alt+F9", [&](const ShortcutEvent& event) {
        EXPECT_EQ(event.shortcut, "control+alt+F9");
        offMain = offMain || GetCurrentThreadId() != mainThread;
        states.push_back(event.state);
    }));

    // Under Wine a focus change anywhere in the session (another program's window, say)
    // re-reads the keyboard from X and drops keys that SendInput pressed. A try whose keys went
    // up without this test letting go is disturbed and made again; a release reported while F9
    // is still down is a fault of the release watch.
    bool undisturbed = false;
    for (int attempt = 0; attempt < 5 && !undisturbed; ++attempt) {
        states.clear();
        HeldKeys held;
        ASSERT_TRUE(held.Press({VK_CONTROL, VK_MENU, VK_F9}));
        if (!PumpUntil([&] { return !states.empty(); }, 5s)) {
            if (!IsDown(VK_CONTROL) || !IsDown(VK_MENU) || !IsDown(VK_F9)) continue;
            FAIL() << "no press reported while the keys were down";
        }
        // Held down, and repeated as a keyboard's auto-repeat does: still nothing more.
        ASSERT_TRUE(held.Press({VK_F9}));
        PumpFor(200ms);
        if (!IsDown(VK_F9)) continue;
        undisturbed = true;
        EXPECT_EQ(states, std::vector<ShortcutState>{ShortcutState::Pressed});

        ASSERT_TRUE(SendKeys({VK_F9}, true));
        ASSERT_TRUE(PumpUntil([&] { return states.size() == 2; }, 5s)) << "no release reported";
        EXPECT_EQ(states, (std::vector<ShortcutState>{ShortcutState::Pressed, ShortcutState::Released}));
        SendKeys({VK_MENU, VK_CONTROL}, true);
        PumpFor(100ms);
        EXPECT_EQ(states.size(), 2u);
    }
    EXPECT_TRUE(undisturbed) << "every try was disturbed by a focus change elsewhere";
    EXPECT_FALSE(offMain);
}

TEST_F(Win32GlobalShortcuts, AShortcutHeldByAnotherWindowIsRefusedWithTheSystemsReason) {
    auto other = OtherWindow();
    ASSERT_TRUE(other);
    ASSERT_TRUE(RegisterHotKey(other.Get(), 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F10));
    const auto registered = shortcuts.Register("Alt+Ctrl+F10", nullptr);
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().rfind("Failed to register global shortcut `control+alt+F10`: ", 0), 0u)
        << registered.error();
    EXPECT_NE(registered.error().find("(os error 1409)"), std::string::npos) << registered.error();
    EXPECT_FALSE(shortcuts.IsRegistered("Ctrl+Alt+F10"));
    UnregisterHotKey(other.Get(), 1);
    EXPECT_TRUE(shortcuts.Register("Alt+Ctrl+F10", nullptr));
}

TEST_F(Win32GlobalShortcuts, UnregisteringGivesTheKeysBackToTheSystem) {
    auto other = OtherWindow();
    ASSERT_TRUE(other);
    ASSERT_TRUE(shortcuts.Register("Ctrl+Shift+F11", nullptr));
    EXPECT_FALSE(RegisterHotKey(other.Get(), 1, MOD_CONTROL | MOD_SHIFT, VK_F11));
    ASSERT_TRUE(shortcuts.Unregister("shift+control+F11"));
    EXPECT_TRUE(RegisterHotKey(other.Get(), 1, MOD_CONTROL | MOD_SHIFT, VK_F11));
    UnregisterHotKey(other.Get(), 1);

    // The exit event does the same for all of them at once.
    framework::GlobalShortcutPlugin plugin;
    const framework::AppHandle handle(nullptr);
    ASSERT_TRUE(plugin.Initialize(handle));
    ASSERT_TRUE(plugin.Shortcuts()->Register("Ctrl+Shift+F11", nullptr));
    EXPECT_FALSE(RegisterHotKey(other.Get(), 2, MOD_CONTROL | MOD_SHIFT, VK_F11));
    plugin.OnRunEvent(handle, {framework::RunEventKind::Exit});
    EXPECT_TRUE(RegisterHotKey(other.Get(), 2, MOD_CONTROL | MOD_SHIFT, VK_F11));
    UnregisterHotKey(other.Get(), 2);
}

TEST(Win32VirtualKeys, EveryKeyButMediaPauseHasItsOwnVirtualKey) {
    std::map<unsigned, std::string> seen;
    for (int i = 0; i < static_cast<int>(framework::KeyCode::Count); ++i) {
        const auto key = static_cast<framework::KeyCode>(i);
        const std::string name(framework::KeyCodeName(key));
        const unsigned virtualKey = framework::VirtualKeyOf(key);
        if (key == framework::KeyCode::MediaPause) {
            EXPECT_EQ(virtualKey, 0u);
            continue;
        }
        ASSERT_NE(virtualKey, 0u) << name;
        // Hot keys cannot tell the two Enter keys apart; no other pair may share a code.
        if (key == framework::KeyCode::NumpadEnter) {
            EXPECT_EQ(virtualKey, static_cast<unsigned>(VK_RETURN));
            continue;
        }
        const auto [it, fresh] = seen.emplace(virtualKey, name);
        EXPECT_TRUE(fresh) << name << " and " << it->second << " share virtual key " << virtualKey;
    }
    EXPECT_EQ(framework::VirtualKeyOf(framework::LetterKey(10)), static_cast<unsigned>('K'));
    EXPECT_EQ(framework::VirtualKeyOf(framework::KeyCode::Quote), static_cast<unsigned>(VK_OEM_7));
    EXPECT_EQ(framework::VirtualKeyOf(framework::FunctionKey(24)), static_cast<unsigned>(VK_F24));
    EXPECT_EQ(framework::VirtualKeyOf(framework::NumpadDigitKey(9)), static_cast<unsigned>(VK_NUMPAD9));
}

TEST_F(Win32GlobalShortcuts, KeysWithoutAVirtualKeyAreRefused) {
    const auto registered = shortcuts.Register("Ctrl+MediaPause", nullptr);
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(),
              "Failed to register global shortcut `control+MediaPause`: "
              "Windows has no virtual-key code for MediaPause");
}

}  // namespace
}  // namespace pinnacove
