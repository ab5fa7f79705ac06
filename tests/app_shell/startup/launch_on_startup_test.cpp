#include <fstream>

#include <gtest/gtest.h>

#include "app_shell/startup/launch_on_startup.h"
#include "commands/startup.h"
#include "main/dispatcher.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using startup::LaunchOnStartup;

class FakeRunKey : public startup::RunKey {
public:
    std::optional<std::string> value;
    std::string readError, writeError, removeError;
    int writes = 0;

    Result<std::optional<std::string>> Read() override {
        if (!readError.empty()) return Err(readError);
        return value;
    }
    Status Write(const std::string& data) override {
        if (!writeError.empty()) return Err(writeError);
        ++writes;
        value = data;
        return {};
    }
    Status Remove() override {
        if (!removeError.empty()) return Err(removeError);
        value.reset();
        return {};
    }
};

class FakeSettings : public settings::SettingsFile {
public:
    nlohmann::json saved = nlohmann::json::object();
    nlohmann::json pending = nlohmann::json::object();
    std::string saveError;

    std::optional<nlohmann::json> Get(const std::string& key) override {
        if (!pending.contains(key)) return std::nullopt;
        return pending[key];
    }
    void Set(const std::string& key, nlohmann::json value) override { pending[key] = std::move(value); }
    Status Save() override {
        if (!saveError.empty()) return Err(saveError);
        saved = pending;
        return {};
    }
};

class LaunchOnStartupTest : public ::testing::Test {
protected:
    LaunchOnStartup make() {
        return LaunchOnStartup({&runKey, [this]() -> Result<std::string> { return exePath; },
                                [this]() -> Result<std::shared_ptr<settings::SettingsFile>> {
                                    if (!openError.empty()) return Err(openError);
                                    return std::shared_ptr<settings::SettingsFile>(settings);
                                },
                                [this](const std::string& line) { warnings.push_back(line); }});
    }
    std::string expected() const { return "\"" + exePath + "\" --hidden"; }

    FakeRunKey runKey;
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::string exePath = "C:\\Program Files\\Pinnacove\\pinnacove.exe";
    std::string openError;
    std::vector<std::string> warnings;
};

TEST_F(LaunchOnStartupTest, FirstRunSwitchesItOnAndStoresTrue) {
    make().Sync();
    EXPECT_EQ(runKey.value, expected());
    EXPECT_EQ(settings->saved["launchOnStartup"], true);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(LaunchOnStartupTest, FirstRunWithAnUnsavableStoreWarnsAndTriesAgainNextTime) {
    settings->saveError = "disk full";
    make().Sync();
    EXPECT_EQ(runKey.value, expected());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "Warning: Failed to persist default launch on startup setting `true`: 无法保存开机自启设置：disk full");
    settings->pending = nlohmann::json::object();  // a new start reads the file as it is on disk
    runKey.value.reset();
    make().Sync();
    EXPECT_EQ(runKey.value, expected());
}

TEST_F(LaunchOnStartupTest, TheStoredChoiceWinsAtStartUp) {
    settings->pending["launchOnStartup"] = false;
    runKey.value = expected();
    make().Sync();
    EXPECT_FALSE(runKey.value);

    // Moved executable: a stored true rewrites the value for the new path.
    settings->pending["launchOnStartup"] = true;
    runKey.value = "\"C:\\old\\pinnacove.exe\" --hidden";
    make().Sync();
    EXPECT_EQ(runKey.value, expected());

    runKey.writeError = "无法写入 Windows 开机自启配置：access denied";
    make().Sync();
    EXPECT_EQ(warnings.back(),
              "Warning: Failed to update launch on startup state `true`: 无法写入 Windows 开机自启配置：access denied");
}

TEST_F(LaunchOnStartupTest, TheRegistryWinsWhenTheSettingsPageReads) {
    struct Case {
        std::optional<std::string> value;
        bool enabled;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {expected(), true},
        {"  " + expected() + "\t", true},
        {"\"C:\\PROGRAM FILES\\PINNACOVE\\PINNACOVE.EXE\" --hidden", false},
        {"\"C:\\old\\pinnacove.exe\" --hidden", false},
        {"\"" + exePath + "\"", false},
    };
    for (const Case& c : cases) {
        runKey.value = c.value;
        settings->pending["launchOnStartup"] = !c.enabled;
        auto state = make().GetEnabled();
        ASSERT_TRUE(state) << state.error();
        EXPECT_EQ(*state, c.enabled) << c.value.value_or("<none>");
        EXPECT_EQ(settings->saved["launchOnStartup"], c.enabled);
    }
    runKey.readError = "无法读取 Windows 开机自启状态：boom";
    EXPECT_EQ(make().GetEnabled().error(), "无法读取 Windows 开机自启状态：boom");
}

TEST_F(LaunchOnStartupTest, UpdateRollsTheRegistryBackWhenTheStoreCannotFollow) {
    settings->saveError = "disk full";
    auto on = make().UpdateEnabled(true);
    ASSERT_FALSE(on);
    EXPECT_EQ(on.error(), "无法保存开机自启设置：disk full 已回滚系统开机自启状态。");
    EXPECT_FALSE(runKey.value);

    runKey.value = "\"C:\\old\\pinnacove.exe\" --hidden";
    auto off = make().UpdateEnabled(false);
    ASSERT_FALSE(off);
    // The previous state was on, so the undo writes the value for the running executable.
    EXPECT_EQ(runKey.value, expected());

    runKey.value.reset();
    runKey.removeError = "无法移除 Windows 开机自启配置：locked";
    auto failedUndo = make().UpdateEnabled(true);
    ASSERT_FALSE(failedUndo);
    EXPECT_EQ(failedUndo.error(),
              "无法保存开机自启设置：disk full 回滚系统开机自启状态也失败了：无法移除 Windows 开机自启配置：locked");

    openError = "locked";
    runKey.removeError.clear();
    EXPECT_EQ(make().UpdateEnabled(false).error(), "无法打开本地设置存储：locked 已回滚系统开机自启状态。");
}

TEST_F(LaunchOnStartupTest, UpdateSucceedsAndStores) {
    auto on = make().UpdateEnabled(true);
    ASSERT_TRUE(on);
    EXPECT_TRUE(*on);
    EXPECT_EQ(runKey.value, expected());
    EXPECT_EQ(settings->saved["launchOnStartup"], true);
}

TEST(ShouldShowOnLaunch, MarkerWinsOverHiddenAndIsTakenOnce) {
    testing::TempDir dir;
    std::ofstream(dir.path() / ".show_on_launch") << "";
    EXPECT_TRUE(startup::ShouldShowOnLaunch(dir.path(), {"--hidden"}, &startup::TakeMarkerFile));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".show_on_launch"));
    EXPECT_FALSE(startup::ShouldShowOnLaunch(dir.path(), {"--hidden"}, &startup::TakeMarkerFile));
    EXPECT_TRUE(startup::ShouldShowOnLaunch(dir.path(), {"--HIDDEN"}, &startup::TakeMarkerFile));
    EXPECT_TRUE(startup::ShouldShowOnLaunch(dir.path(), {"--hidden=1", "x"}, &startup::TakeMarkerFile));
    EXPECT_TRUE(startup::ShouldShowOnLaunch(std::nullopt, {}, &startup::TakeMarkerFile));
}

// The settings page's two commands, through the dispatcher, over a fake Run value.
TEST(LaunchOnStartupCommands, SwitchAndReadThroughTheDispatcher) {
    auto runKey = std::make_unique<FakeRunKey>();
    FakeRunKey* key = runKey.get();
    auto settings = std::make_shared<FakeSettings>();
    auto host = std::make_shared<commands::LaunchOnStartupHost>();
    host->runKey = std::move(runKey);
    host->executablePath = []() -> Result<std::string> { return std::string("C:\\Apps\\pinnacove.exe"); };
    host->openSettings = [settings](const framework::AppHandle&) -> Result<std::shared_ptr<settings::SettingsFile>> {
        return std::shared_ptr<settings::SettingsFile>(settings);
    };
    host->warn = [](const std::string&) {};
    testing::TestApp app({.configure = [host](framework::AppBuilder& builder) { builder.Manage(host); }});

    auto call = [&](const std::string& command, nlohmann::json args) {
        std::pair<bool, std::string> answer;
        framework::InvokeRequest request{command, std::move(args)};
        framework::Responder responder(command, [&](bool ok, std::string text) { answer = {ok, std::move(text)}; });
        EXPECT_TRUE(program::DispatchCommand(app.handle(), request, responder));
        return answer;
    };
    EXPECT_EQ(call("update_launch_on_startup_enabled", {{"enabled", true}}), std::make_pair(true, std::string("true")));
    EXPECT_EQ(key->value, "\"C:\\Apps\\pinnacove.exe\" --hidden");
    EXPECT_EQ(settings->saved["launchOnStartup"], true);
    EXPECT_EQ(call("get_launch_on_startup_enabled", nlohmann::json::object()),
              std::make_pair(true, std::string("true")));
    key->value.reset();  // switched off outside the program: the registry wins
    EXPECT_EQ(call("get_launch_on_startup_enabled", nlohmann::json::object()),
              std::make_pair(true, std::string("false")));
    EXPECT_EQ(
        call("update_launch_on_startup_enabled", {{"enabled", "yes"}}).second,
        nlohmann::json("invalid args `enabled` for command `update_launch_on_startup_enabled`: invalid type: string "
                       "\"yes\", expected a boolean")
            .dump());
}

TEST(LaunchOnStartupCommands, WithoutARegistryTheCommandsSaySo) {
    testing::TestApp app({.configure = [](framework::AppBuilder& builder) {
        builder.Manage(std::make_shared<commands::LaunchOnStartupHost>());
    }});
    std::pair<bool, std::string> answer;
    framework::InvokeRequest request{"get_launch_on_startup_enabled"};
    framework::Responder responder(request.command, [&](bool ok, std::string text) { answer = {ok, std::move(text)}; });
    ASSERT_TRUE(program::DispatchCommand(app.handle(), request, responder));
    EXPECT_EQ(answer, std::make_pair(false, std::string("\"Launch at logon is only available on Windows\"")));
}

}  // namespace
}  // namespace pinnacove
