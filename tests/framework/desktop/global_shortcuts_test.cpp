/*
 * Tests GlobalShortcuts and its plug-in against a pretend system, with no real keyboard or hot
 * keys. The service calls FakeHost, which keeps its state in FakeSystem; the test plays the user
 * through Press and Release, which change that state and call the service back through the sink,
 * and Recorder notes what the handlers hear. Everything happens in direct calls on one thread, so
 * results can be checked at once. FakeSystem has to outlive the service, because the host refers
 * to it up to its destructor.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/desktop/global_shortcut.h"

namespace pinnacove {
namespace {

using framework::GlobalShortcuts;
using framework::HotKeyHost;
using framework::HotKeySink;
using framework::KeyCode;
using framework::Shortcut;
using framework::ShortcutEvent;
using framework::ShortcutState;

// The system side as the service sees it: which ids are registered, which keys are down,
// whether the release watch runs. Shared with the test, which plays the keyboard.
struct FakeSystem {
    // Keyed by the ids the service picked when it registered.
    std::map<int, Shortcut> registered;
    std::set<KeyCode> down;
    std::string refusal;  // Register fails with this when set
    std::string unregisterRefusal;
    bool watching = false;
    // Counts every WatchReleases call, including one that would not change the state, so needless
    // calls show up.
    int watchChanges = 0;
    // Set while a FakeHost exists and null again after its destruction, which lets a test see that
    // the host is gone.
    HotKeySink* sink = nullptr;

    // Returns 0 when nothing matches, so 0 cannot serve as a real id in these tests; Press treats
    // it as a failure.
    int IdOf(const Shortcut& shortcut) const {
        for (const auto& [id, s] : registered) {
            if (s == shortcut) return id;
        }
        return 0;
    }
    void Press(const char* text) {
        const auto shortcut = framework::ParseShortcut(text);
        ASSERT_TRUE(shortcut) << shortcut.error();
        // Only the main key is noted as down, not the modifiers. It is noted before the service
        // hears of the press, as on a real keyboard, so that a poll right after finds the key
        // held.
        down.insert(shortcut->key);
        const int id = IdOf(*shortcut);
        ASSERT_NE(id, 0) << text << " is not registered with the system";
        sink->OnHotKey(id);
    }
    // Lifts the main key and then plays one tick of the release watch, but only if the service
    // asked for it. A service that forgot to start the watch would therefore report no release.
    // The text must be a valid shortcut, since the parse result is used unchecked.
    void Release(const char* text) {
        down.erase(framework::ParseShortcut(text)->key);
        if (watching) sink->OnReleasePoll();
    }
};

class FakeHost final : public HotKeyHost {
public:
    FakeHost(FakeSystem& system, HotKeySink& sink) : m_system(system) { m_system.sink = &sink; }
    ~FakeHost() override { m_system.sink = nullptr; }
    Status Register(int id, const Shortcut& shortcut) override {
        // Refuses before anything is stored, so a failed registration leaves no trace in the
        // system.
        if (!m_system.refusal.empty()) return Err(m_system.refusal);
        m_system.registered[id] = shortcut;
        return {};
    }
    Status Unregister(int id) override {
        if (!m_system.unregisterRefusal.empty()) return Err(m_system.unregisterRefusal);
        // Removing an id that is not there is an error, so a service that unregistered twice would
        // be noticed.
        return m_system.registered.erase(id) == 1 ? Status{} : Err("unknown id");
    }
    bool IsKeyDown(KeyCode key) const override { return m_system.down.contains(key); }
    void WatchReleases(bool on) override {
        m_system.watching = on;
        ++m_system.watchChanges;
    }

private:
    FakeSystem& m_system;
};

// The factory keeps a reference to the system; each host it makes connects the sink it is given.
framework::HotKeyHostFactory FactoryFor(FakeSystem& system) {
    return [&system](HotKeySink& sink) -> Result<std::unique_ptr<HotKeyHost>> {
        return std::unique_ptr<HotKeyHost>(std::make_unique<FakeHost>(system, sink));
    };
}

struct Recorder {
    std::vector<std::pair<std::string, ShortcutState>> events;
    // The handler points back at this Recorder, which must stay in place for as long as the
    // shortcut can fire.
    framework::ShortcutHandler Handler() {
        return [this](const ShortcutEvent& event) { events.emplace_back(event.shortcut, event.state); };
    }
};

class GlobalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shortcuts.Start(FactoryFor(system))); }
    // Declared before the service, hence destroyed after it: the host's destructor still writes to
    // the system.
    FakeSystem system;
    GlobalShortcuts shortcuts;
    Recorder recorder;
};

TEST_F(GlobalShortcutsTest, RegistersTheNormalisedShortcutOnceWhateverItsSpelling) {
    ASSERT_TRUE(shortcuts.Register("ctrl + space", recorder.Handler()));
    ASSERT_EQ(system.registered.size(), 1u);
    EXPECT_EQ(system.registered.begin()->second, (Shortcut{2, KeyCode::Space}));
    EXPECT_TRUE(shortcuts.IsRegistered("control+Space"));
    EXPECT_TRUE(shortcuts.IsRegistered("CmdOrCtrl+SPACE"));
    EXPECT_FALSE(shortcuts.IsRegistered("alt+Space"));
    // Text that cannot be parsed counts as not registered; it is not reported as an error.
    EXPECT_FALSE(shortcuts.IsRegistered("Ctrl+"));

    // Another spelling of the same keys. The fake accepts duplicates, so the refusal has to come
    // from the service itself.
    const auto again = shortcuts.Register("CommandOrControl+Space", recorder.Handler());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "Failed to register global shortcut `control+Space`: it is already registered");
    EXPECT_EQ(system.registered.size(), 1u);
}

TEST_F(GlobalShortcutsTest, FailuresLeaveNothingRegistered) {
    const struct {
        const char* text;
        // Null where the text is already wrong: parsing fails before the system is asked, and its
        // message comes without the "Failed to register" prefix.
        const char* refusal;
        const char* error;
    } cases[] = {
        {"Alt+F4", "Hot key is already registered (os error 1409)",
         "Failed to register global shortcut `alt+F4`: Hot key is already registered (os error 1409)"},
        {"Ctrl+", nullptr, "Unexpected empty token while parsing hotkey: \"Ctrl+\""},
        {"Ctrl+Nope", nullptr, "\"Nope\" is not a valid key code"},
    };
    for (const auto& c : cases) {
        system.refusal = c.refusal ? c.refusal : "";
        const auto registered = shortcuts.Register(c.text, recorder.Handler());
        ASSERT_FALSE(registered) << c.text;
        EXPECT_EQ(registered.error(), c.error);
        EXPECT_TRUE(system.registered.empty()) << c.text;
        EXPECT_FALSE(shortcuts.IsRegistered(c.text)) << c.text;
    }
    // Once the system lets go, the same text registers.
    system.refusal.clear();
    EXPECT_TRUE(shortcuts.Register("Alt+F4", recorder.Handler()));
}

TEST(GlobalShortcuts, RefusesRegistrationBeforeItStarts) {
    GlobalShortcuts shortcuts;
    // The message shows the normalised name, so the text is parsed before the service finds that
    // it has no host.
    const auto registered = shortcuts.Register("Ctrl+Space", nullptr);
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(),
              "Failed to register global shortcut `control+Space`: the global-shortcut plug-in is not running");
}

TEST_F(GlobalShortcutsTest, UnregisterReleasesTheSystemHotKeyOrSaysWhyNot) {
    ASSERT_TRUE(shortcuts.Register("Ctrl+Space", recorder.Handler()));
    // Valid text that was never registered is an error here, while IsRegistered simply says no.
    const auto unknown = shortcuts.Unregister("Alt+Space");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Failed to unregister global shortcut `alt+Space`: it is not registered");

    system.unregisterRefusal = "Hot key is not registered (os error 1419)";
    const auto refused = shortcuts.Unregister("Ctrl+Space");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Failed to unregister global shortcut `control+Space`: " + system.unregisterRefusal);
    // The system still holds it, so the service still reports it.
    EXPECT_TRUE(shortcuts.IsRegistered("Ctrl+Space"));

    system.unregisterRefusal.clear();
    ASSERT_TRUE(shortcuts.Unregister("control+space"));
    EXPECT_TRUE(system.registered.empty());
    EXPECT_FALSE(shortcuts.IsRegistered("Ctrl+Space"));
    EXPECT_TRUE(shortcuts.Register("Ctrl+Space", recorder.Handler()));
}

TEST_F(GlobalShortcutsTest, ReportsThePressThenTheReleaseOfTheMainKeyIgnoringRepeats) {
    ASSERT_TRUE(shortcuts.Register("Ctrl+Space", recorder.Handler()));
    EXPECT_FALSE(system.watching);
    system.Press("Ctrl+Space");
    EXPECT_TRUE(system.watching);
    // Auto-repeat while held, and polls while the key is down, report nothing more.
    system.Press("Ctrl+Space");
    // Space is still in the set of keys that are down, so these polls find nothing to release.
    shortcuts.OnReleasePoll();
    shortcuts.OnReleasePoll();
    using Events = std::vector<std::pair<std::string, ShortcutState>>;
    EXPECT_EQ(recorder.events, (Events{{"control+Space", ShortcutState::Pressed}}));

    system.Release("Ctrl+Space");
    EXPECT_EQ(recorder.events,
              (Events{{"control+Space", ShortcutState::Pressed}, {"control+Space", ShortcutState::Released}}));
    EXPECT_FALSE(system.watching);

    // A new press after the release is a new press.
    system.Press("Ctrl+Space");
    system.Release("Ctrl+Space");
    EXPECT_EQ(recorder.events.size(), 4u);
    // On and off for each of the two rounds makes 4. The repeated press and the idle polls did not
    // switch the watch again.
    EXPECT_EQ(system.watchChanges, 4);
}

TEST_F(GlobalShortcutsTest, WatchesUntilEveryHeldShortcutIsReleased) {
    Recorder other;
    ASSERT_TRUE(shortcuts.Register("Ctrl+Space", recorder.Handler()));
    ASSERT_TRUE(shortcuts.Register("Alt+K", other.Handler()));
    system.Press("Ctrl+Space");
    system.Press("Alt+K");
    // This poll looks at both held shortcuts; Space is still down, so only Alt+K gets its release
    // and the watch has to stay on.
    system.Release("Alt+K");
    EXPECT_TRUE(system.watching);
    ASSERT_EQ(other.events.size(), 2u);
    EXPECT_EQ(other.events[1], std::make_pair(std::string("alt+KeyK"), ShortcutState::Released));
    EXPECT_EQ(recorder.events.size(), 1u);
    system.Release("Ctrl+Space");
    EXPECT_FALSE(system.watching);
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST_F(GlobalShortcutsTest, AShortcutUnregisteredWhileHeldHearsNoRelease) {
    ASSERT_TRUE(shortcuts.Register("Ctrl+Space", recorder.Handler()));
    system.Press("Ctrl+Space");
    ASSERT_TRUE(shortcuts.Unregister("Ctrl+Space"));
    // The only held shortcut is gone, so there is nothing left to watch.
    EXPECT_FALSE(system.watching);
    system.down.clear();
    // Called directly although the watch is off, as a tick that was already under way would
    // arrive.
    shortcuts.OnReleasePoll();
    EXPECT_EQ(recorder.events.size(), 1u);
    // A late notice for the old id is ignored.
    shortcuts.OnHotKey(1);
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(GlobalShortcutsTest, HandlersMayChangeTheShortcutsWhileTheyRun) {
    Recorder second;
    // The first release handler drops the other shortcut, whose release is due in the same
    // poll, and then itself; neither may be called after being dropped.
    ASSERT_TRUE(shortcuts.Register("Ctrl+A", [&](const ShortcutEvent& event) {
        recorder.events.emplace_back(event.shortcut, event.state);
        // The press passes by here, so the changes below are made only from inside a release poll.
        if (event.state != ShortcutState::Released) return;
        EXPECT_TRUE(shortcuts.Unregister("Ctrl+B"));
        // The running handler removes its own registration and then goes on using its captures, so
        // the service has to keep it alive until it returns.
        EXPECT_TRUE(shortcuts.Unregister("Ctrl+A"));
        EXPECT_TRUE(shortcuts.Register("Ctrl+C", second.Handler()));
    }));
    ASSERT_TRUE(shortcuts.Register("Ctrl+B", second.Handler()));
    system.Press("Ctrl+A");
    system.Press("Ctrl+B");
    // Lifts both keys at once without a poll. Release would poll after each key, and the two
    // releases would never be due together.
    system.down.clear();
    shortcuts.OnReleasePoll();
    // The press and release of Ctrl+A.
    EXPECT_EQ(recorder.events.size(), 2u);
    ASSERT_EQ(second.events.size(), 1u);  // Ctrl+B's press only
    EXPECT_TRUE(shortcuts.IsRegistered("Ctrl+C"));
    EXPECT_FALSE(shortcuts.IsRegistered("Ctrl+A"));
    // A shortcut registered in the middle of a poll has to work like any other afterwards.
    system.Press("Ctrl+C");
    EXPECT_EQ(second.events.back(), std::make_pair(std::string("control+KeyC"), ShortcutState::Pressed));
}

TEST(GlobalShortcutPlugin, StartsEmptyAndDropsEverythingAtTheExitEvent) {
    FakeSystem system;
    framework::GlobalShortcutPlugin plugin(FactoryFor(system));
    EXPECT_EQ(plugin.Name(), "global-shortcut");
    const framework::AppHandle handle(nullptr);  // the plug-in does not use the app
    ASSERT_TRUE(plugin.Initialize(handle));
    EXPECT_TRUE(system.registered.empty());

    // Its use count shows who still holds the handler: the handler's copy keeps it above 1 until
    // the service lets go.
    auto held = std::make_shared<int>(0);
    ASSERT_TRUE(plugin.Shortcuts()->Register("Ctrl+Space", [held](const ShortcutEvent&) { ++*held; }));
    ASSERT_TRUE(plugin.Shortcuts()->Register("Alt+Space", nullptr));
    EXPECT_EQ(system.registered.size(), 2u);
    // A request to exit is not yet the exit, so both shortcuts must stay.
    plugin.OnRunEvent(handle, {framework::RunEventKind::ExitRequested});
    EXPECT_EQ(system.registered.size(), 2u);
    plugin.OnRunEvent(handle, {framework::RunEventKind::Exit});
    EXPECT_TRUE(system.registered.empty());
    EXPECT_EQ(system.sink, nullptr);  // the host is gone
    // Handlers are dropped, and with them whatever they captured.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(GlobalShortcutPlugin, AHostThatCannotStartFailsInitialize) {
    // Stands for a system that cannot provide a host; the plug-in puts its own prefix before this
    // message and returns it from Initialize.
    framework::GlobalShortcutPlugin plugin([](HotKeySink&) -> Result<std::unique_ptr<HotKeyHost>> {
        return Err("Failed to create the hot-key window: out of memory");
    });
    const auto initialized = plugin.Initialize(framework::AppHandle(nullptr));
    ASSERT_FALSE(initialized);
    EXPECT_EQ(initialized.error(),
              "Failed to start global shortcuts: Failed to create the hot-key window: out of memory");
}

}  // namespace
}  // namespace pinnacove
