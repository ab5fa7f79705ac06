#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app_shell/fake_settings.h"
#include "app_shell/shortcut/launchpad_shortcut.h"
#include "main/dispatcher.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using launchpad_shortcut::ParseLaunchpadShortcut;
using launchpad_shortcut::UpdateLaunchpadShortcut;
using testing::FakeSettingsData;

// Keeps what is registered, like the system does, and refuses what the test says.
class FakeRegistrar final : public launchpad_shortcut::ShortcutRegistrar {
public:
    Status Register(const std::string& shortcut, framework::ShortcutHandler handler) override {
        calls.push_back("register " + shortcut);
        if (refuseRegister.count(shortcut)) return Err("Failed to register global shortcut `" + shortcut + "`: taken");
        if (!registered.emplace(shortcut).second) return Err("already registered");
        handlers[shortcut] = std::move(handler);
        return {};
    }
    Status Unregister(const std::string& shortcut) override {
        calls.push_back("unregister " + shortcut);
        if (refuseUnregister.count(shortcut)) return Err("still held");
        if (!registered.erase(shortcut)) return Err("not registered");
        handlers.erase(shortcut);
        return {};
    }

    std::set<std::string> registered;
    std::set<std::string> refuseRegister;
    std::set<std::string> refuseUnregister;
    std::vector<std::string> calls;
    std::map<std::string, framework::ShortcutHandler> handlers;
};

TEST(LaunchpadShortcutText, NormalisesOrGivesTheMessageTheSettingsPageShows) {
    const struct {
        const char* text;
        const char* result;
        bool ok;
    } cases[] = {
        {"  ctrl  +  space  ", "control+Space", true},
        {"Ctrl+Space", "control+Space", true},
        {"shift+CTRL+k", "shift+control+KeyK", true},
        {"Alt+Ctrl+Shift+Super+F5", "shift+control+alt+super+F5", true},
        {"CmdOrCtrl+1", "control+Digit1", true},
        {"Option+Up", "alt+ArrowUp", true},
        {"Space", "快捷键至少需要一个修饰键，例如 Ctrl、Alt、Shift。", false},
        {"", "快捷键不能为空。", false},
        {" \t ", "快捷键不能为空。", false},
        {"Ctrl+", "无效快捷键：Unexpected empty token while parsing hotkey: \"Ctrl+\"", false},
        {"Ctrl+A+B",
         "无效快捷键：Unexpected hotkey string format: \"Ctrl+A+B\", a hotkey should have the modifiers first and "
         "only contain one main key",
         false},
        {"Ctrl+Shift",
         "无效快捷键：Unexpected hotkey string format: \"Ctrl+Shift\", a hotkey should have the modifiers first and "
         "only contain one main key",
         false},
        {"Ctrl+Foo", "无效快捷键：\"Foo\" is not a valid key code", false},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseLaunchpadShortcut(c.text);
        ASSERT_EQ(parsed.ok(), c.ok) << c.text;
        EXPECT_EQ(parsed ? *parsed : parsed.error(), c.result) << c.text;
    }
}

class LaunchpadShortcutChange : public ::testing::Test {
protected:
    Result<std::string> Update(std::string_view text) { return UpdateLaunchpadShortcut(state, registrar, text, {}); }
    std::optional<std::string> Current() {
        std::lock_guard lock(state.ChangeMutex());
        return state.CurrentShortcut();
    }

    app_state::LaunchpadShortcutState state;
    FakeRegistrar registrar;
};

TEST_F(LaunchpadShortcutChange, RegistersTheNewShortcutBeforeLettingTheOldOneGo) {
    auto first = Update("ctrl + space");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, "control+Space");
    // The same shortcut in another spelling changes nothing.
    auto again = Update("Ctrl+Space");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, "control+Space");
    EXPECT_EQ(registrar.calls, std::vector<std::string>{"register control+Space"});

    auto next = Update("Alt+K");
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(*next, "alt+KeyK");
    EXPECT_EQ(registrar.calls,
              (std::vector<std::string>{"register control+Space", "register alt+KeyK", "unregister control+Space"}));
    EXPECT_EQ(registrar.registered, std::set<std::string>{"alt+KeyK"});
    EXPECT_EQ(Current(), "alt+KeyK");
}

TEST_F(LaunchpadShortcutChange, AFailedChangeLeavesTheOldShortcutRegisteredAndRecorded) {
    ASSERT_TRUE(Update("Ctrl+Space"));

    // Held by another program.
    registrar.refuseRegister = {"alt+F1"};
    auto taken = Update("Alt+F1");
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "无法注册启动台快捷键 `alt+F1`：Failed to register global shortcut `alt+F1`: taken");
    EXPECT_EQ(registrar.registered, std::set<std::string>{"control+Space"});
    EXPECT_EQ(Current(), "control+Space");

    // The old one will not go: the new one is taken back.
    registrar.calls.clear();
    registrar.refuseUnregister = {"control+Space"};
    auto stuck = Update("Alt+F2");
    ASSERT_FALSE(stuck);
    EXPECT_EQ(stuck.error(), "无法卸载旧的启动台快捷键 `control+Space`：still held");
    EXPECT_EQ(registrar.calls,
              (std::vector<std::string>{"register alt+F2", "unregister control+Space", "unregister alt+F2"}));
    EXPECT_EQ(registrar.registered, std::set<std::string>{"control+Space"});
    EXPECT_EQ(Current(), "control+Space");

    // A text that does not parse touches nothing.
    registrar.calls.clear();
    EXPECT_FALSE(Update("Space"));
    EXPECT_TRUE(registrar.calls.empty());
}

TEST_F(LaunchpadShortcutChange, ConcurrentChangesRunOneAfterTheOther) {
    ASSERT_TRUE(Update("Ctrl+Space"));
    std::vector<std::thread> threads;
    std::mutex resultsMutex;
    std::vector<std::string> results;
    for (const char* text : {"Alt+F3", "Alt+F4", "Alt+F5", "Alt+F6"}) {
        threads.emplace_back([&, text] {
            auto changed = Update(text);
            std::lock_guard lock(resultsMutex);
            results.push_back(changed ? *changed : changed.error());
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(results.size(), 4u);
    for (const auto& result : results) EXPECT_EQ(result.rfind("alt+F", 0), 0u) << result;
    // Exactly the last recorded shortcut stays registered; every other was let go.
    ASSERT_EQ(registrar.registered.size(), 1u);
    EXPECT_EQ(Current(), *registrar.registered.begin());
}

class LaunchpadShortcutStartup : public ::testing::Test {
protected:
    void Register() {
        launchpad_shortcut::RegisterLaunchpadShortcut(
            state, registrar, {},
            {testing::OpenFake(settings), [this](const std::string& line) { warnings.push_back(line); }});
    }

    app_state::LaunchpadShortcutState state;
    FakeRegistrar registrar;
    std::shared_ptr<FakeSettingsData> settings = std::make_shared<FakeSettingsData>();
    std::vector<std::string> warnings;
};

TEST_F(LaunchpadShortcutStartup, TheFirstStartRegistersAndStoresTheNormalisedDefault) {
    Register();
    EXPECT_EQ(registrar.registered, std::set<std::string>{"control+Space"});
    EXPECT_EQ(settings->values["launchpadShortcut"], "control+Space");
    EXPECT_EQ(settings->saves, 1);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(LaunchpadShortcutStartup, AStoredShortcutIsUsedAndOnlyRewrittenWhenNotNormalised) {
    settings->values["launchpadShortcut"] = "shift+control+KeyK";
    Register();
    EXPECT_EQ(registrar.registered, std::set<std::string>{"shift+control+KeyK"});
    EXPECT_EQ(settings->saves, 0);

    // Not a string: the default applies.
    app_state::LaunchpadShortcutState fresh;
    FakeRegistrar other;
    settings->values["launchpadShortcut"] = 42;
    launchpad_shortcut::RegisterLaunchpadShortcut(fresh, other, {}, {testing::OpenFake(settings), {}});
    EXPECT_EQ(other.registered, std::set<std::string>{"control+Space"});
    EXPECT_EQ(settings->values["launchpadShortcut"], "control+Space");
}

TEST_F(LaunchpadShortcutStartup, AnUnusableStoredShortcutFallsBackToTheDefaultWithAWarning) {
    settings->values["launchpadShortcut"] = "Space";
    Register();
    EXPECT_EQ(registrar.registered, std::set<std::string>{"control+Space"});
    EXPECT_EQ(settings->values["launchpadShortcut"], "control+Space");
    EXPECT_EQ(warnings, std::vector<std::string>{"Warning: Failed to register saved launchpad shortcut `Space`: "
                                                 "快捷键至少需要一个修饰键，例如 Ctrl、Alt、Shift。"});
}

TEST_F(LaunchpadShortcutStartup, WhenEvenTheDefaultIsTakenNothingIsRegisteredOrStored) {
    settings->values["launchpadShortcut"] = "Alt+F1";
    registrar.refuseRegister = {"alt+F1", "control+Space"};
    Register();
    EXPECT_TRUE(registrar.registered.empty());
    EXPECT_EQ(settings->values["launchpadShortcut"], "Alt+F1");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(
        warnings[1].rfind("Warning: Failed to register default launchpad shortcut `Ctrl+Space`: 无法注册启动台快捷键 "
                          "`control+Space`：",
                          0),
        0u)
        << warnings[1];
    EXPECT_FALSE(state.CurrentShortcut());

    // A stored default that fails is not tried twice.
    warnings.clear();
    settings->values["launchpadShortcut"] = "Ctrl+Space";
    Register();
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(LaunchpadShortcutStartup, StoreFailuresAreSilentAndTheShortcutStillWorks) {
    settings->saveFails = true;
    Register();
    EXPECT_EQ(registrar.registered, std::set<std::string>{"control+Space"});
    EXPECT_TRUE(warnings.empty());

    app_state::LaunchpadShortcutState fresh;
    FakeRegistrar other;
    settings->openFails = true;
    launchpad_shortcut::RegisterLaunchpadShortcut(fresh, other, {}, {testing::OpenFake(settings), {}});
    EXPECT_EQ(other.registered, std::set<std::string>{"control+Space"});
}

}  // namespace
}  // namespace pinnacove

namespace pinnacove {
namespace {

// Through the dispatcher as the settings page calls it: the argument is read and the
// failure text reaches the page.
TEST(LaunchpadShortcutCommand, ReadsItsArgumentAndAnswersWithTheFailureText) {
    framework::AppBuilder builder;
    testing::TempDir dir;
    builder.Paths(std::make_unique<framework::FixedPathResolver>(dir.path(), ""))
        .Loop(framework::CreatePortableMainLoop())
        .Threads(1, 1)
        .Manage(std::make_shared<app_state::LaunchpadShortcutState>());
    auto app = builder.Build();
    ASSERT_TRUE(app) << app.error();
    const auto call = [&](nlohmann::json args) {
        framework::InvokeRequest request;
        request.command = "update_launchpad_shortcut";
        request.args = std::move(args);
        std::string answer;
        framework::Responder responder("update_launchpad_shortcut", [&](bool ok, std::string body) {
            answer = (ok ? "ok " : "err ") + nlohmann::json::parse(body).get<std::string>();
        });
        EXPECT_TRUE(program::DispatchCommand((*app)->Handle(), request, responder));
        return answer;
    };
    EXPECT_EQ(call(nlohmann::json::object()),
              "err invalid args `shortcut` for command `update_launchpad_shortcut`: command update_launchpad_shortcut "
              "missing required key shortcut");
    EXPECT_EQ(call({{"shortcut", "Space"}}), "err 快捷键至少需要一个修饰键，例如 Ctrl、Alt、Shift。");
    EXPECT_EQ(call({{"shortcut", "Ctrl+Space"}}),
              "err 无法注册启动台快捷键 `control+Space`：this system has no global shortcuts");
}

}  // namespace
}  // namespace pinnacove
