#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_shell/language/language.h"
#include "app_shell/shell_app.h"
#include "framework/warning.h"
#include "framework/window/mock_window_manager.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;
using ::testing::_;
using ::testing::Return;

const std::vector<std::string> kChineseHidden = {"启动台当前: 已隐藏", "-", "显示启动台",
                                                 "打开设置",           "-", "退出 Pinnacove"};
const std::vector<std::string> kChineseVisible = {"启动台当前: 已显示", "-", "隐藏启动台",
                                                  "打开设置",           "-", "退出 Pinnacove"};
const std::vector<std::string> kEnglishHidden = {"Launchpad: hidden", "-", "Show Launchpad",
                                                 "Open Settings",     "-", "Quit Pinnacove"};
const std::vector<std::string> kEnglishVisible = {"Launchpad: visible", "-", "Hide Launchpad",
                                                  "Open Settings",      "-", "Quit Pinnacove"};

// Collects warning lines for the life of the test.
class CapturedWarnings {
public:
    CapturedWarnings()
        : m_previous(framework::SetWarningSink([this](const std::string& line) {
              std::lock_guard lock(m_mutex);
              m_lines.push_back(line);
          })) {}
    ~CapturedWarnings() { framework::SetWarningSink(m_previous); }
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    framework::WarningSink m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TEST(TrayMenu, TextsFollowLanguageAndVisibility) {
    const auto texts = [](bool english, bool visible) {
        std::vector<std::string> out;
        for (const auto& entry : tray::MenuEntries(english, visible)) out.push_back(entry.separator ? "-" : entry.text);
        return out;
    };
    EXPECT_EQ(texts(false, false), kChineseHidden);
    EXPECT_EQ(texts(false, true), kChineseVisible);
    EXPECT_EQ(texts(true, false), kEnglishHidden);
    EXPECT_EQ(texts(true, true), kEnglishVisible);
    const auto entries = tray::MenuEntries(false, false);
    std::vector<std::string> ids;
    for (const auto& entry : entries) ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"tray-status", "", "tray-toggle-launchpad", "tray-open-settings", "",
                                             "tray-quit"}));
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_TRUE(entries[2].enabled && entries[3].enabled && entries[5].enabled);
}

TEST(Tray, IsBuiltInTheSettledLanguageWithTheTrayFrameOfThePrimaryMonitor) {
    auto windows = std::make_shared<testing::MockWindowManager>();
    framework::MonitorInfo primary;
    primary.scaleFactor = 1.5;
    EXPECT_CALL(*windows, PrimaryMonitor())
        .WillRepeatedly(Return(Result<std::optional<framework::MonitorInfo>>(primary)));
    testing::ShellApp app(windows);
    app.handle().State<app_state::TrayState>().SetEnglish(true);
    ASSERT_TRUE(tray::BuildTray(app.handle()));
    const auto& icon = app.shell->icons.at("main");
    EXPECT_EQ(app.shell->Texts(), kEnglishHidden);
    EXPECT_EQ(icon.tooltip, "Pinnacove");
    EXPECT_EQ(icon.image.width, 24u);  // 1.5 x 16
    EXPECT_EQ(app.handle().State<app_state::TrayState>().MenuItems(),
              (app_state::TrayMenuItems{"tray-status", "tray-toggle-launchpad", "tray-open-settings", "tray-quit"}));
}

TEST(Tray, AFailedIconFailsTheBuildAndLeavesTheMenuUnrecorded) {
    testing::ShellApp app;
    app.shell->failAdd = true;
    const auto built = tray::BuildTray(app.handle());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), "Failed to add tray icon `main`: no notification area");
    EXPECT_FALSE(app.handle().State<app_state::TrayState>().MenuItems());
}

TEST(Tray, RefreshFollowsVisibilityAndLanguageAndDoesNothingBeforeTheBuild) {
    CapturedWarnings warnings;
    testing::ShellApp app;
    tray::RefreshTrayMenu(app.handle());
    EXPECT_TRUE(app.shell->log.empty());

    ASSERT_TRUE(tray::BuildTray(app.handle()));
    EXPECT_EQ(app.shell->Texts(), kChineseHidden);
    app.journal->visible = true;
    tray::RefreshTrayMenu(app.handle());
    EXPECT_EQ(app.shell->Texts(), kChineseVisible);
    EXPECT_EQ(app.shell->log, (std::vector<std::string>{"text tray-status", "text tray-toggle-launchpad",
                                                        "text tray-open-settings", "text tray-quit", "tooltip"}));

    tray::OnLanguageChanged(app.handle(), R"({"language":"en"})");
    EXPECT_EQ(app.shell->Texts(), kEnglishVisible);
    tray::OnLanguageChanged(app.handle(), R"({"language":"fr"})");
    tray::OnLanguageChanged(app.handle(), "{");
    EXPECT_EQ(app.shell->Texts(), kEnglishVisible);
    EXPECT_TRUE(app.handle().State<app_state::TrayState>().English());
    EXPECT_TRUE(warnings.Lines().empty());
}

TEST(Tray, AFailedRelabelSkipsTheRestWithOneWarning) {
    CapturedWarnings warnings;
    testing::ShellApp app;
    ASSERT_TRUE(tray::BuildTray(app.handle()));
    app.shell->log.clear();
    app.shell->failItem = "tray-toggle-launchpad";
    app.journal->visible = true;
    tray::RefreshTrayMenu(app.handle());
    EXPECT_EQ(app.shell->log, (std::vector<std::string>{"text tray-status", "text tray-toggle-launchpad"}));
    EXPECT_EQ(app.shell->Texts()[0], "启动台当前: 已显示");  // what was set stays set
    EXPECT_EQ(warnings.Lines(),
              std::vector<std::string>{"Warning: Failed to refresh tray menu: item `tray-toggle-launchpad` is gone"});
}

TEST(Tray, ClicksActivateOrRelabelByButton) {
    testing::ShellApp app;
    ASSERT_TRUE(tray::BuildTray(app.handle()));
    const auto& handlers = app.shell->icons.at("main").handlers;
    using tray::TrayButton;
    handlers.onClick({TrayButton::Left, false});
    handlers.onClick({TrayButton::Left, false});
    EXPECT_EQ(app.journal->activations, 2);  // the activation itself debounces press and release
    app.shell->log.clear();
    app.journal->visible = true;
    handlers.onClick({TrayButton::Right, false});
    EXPECT_EQ(app.shell->Texts(), kChineseVisible);
    app.shell->log.clear();
    handlers.onClick({TrayButton::Middle, false});
    handlers.onClick({TrayButton::Left, true});
    handlers.onClick({TrayButton::Right, true});
    EXPECT_EQ(app.journal->activations, 2);
    EXPECT_TRUE(app.shell->log.empty());
}

TEST(Tray, MenuPicksToggleOpenSettingsOrIgnore) {
    CapturedWarnings warnings;
    testing::ShellApp app;
    ASSERT_TRUE(tray::BuildTray(app.handle()));
    const auto& pick = app.shell->icons.at("main").handlers.onMenuPick;
    pick("tray-toggle-launchpad");
    EXPECT_EQ(app.journal->toggles, 1);
    pick("tray-status");
    pick("TRAY-QUIT");
    pick("tray-toggle-launchpad ");
    EXPECT_EQ(app.journal->toggles, 1);
    EXPECT_EQ(app.journal->activations, 0);

    pick("tray-open-settings");
    EXPECT_EQ(app.journal->settingsSteps, (std::vector<std::string>{"create", "activate"}));
    app.journal->settingsSteps.clear();
    app.journal->createResult = Err("Failed to create settings window: no page");
    pick("tray-open-settings");
    EXPECT_EQ(app.journal->settingsSteps, std::vector<std::string>{"create"});
    EXPECT_EQ(warnings.Lines(), std::vector<std::string>{"Warning: Failed to open settings window from tray: Failed "
                                                         "to create settings window: no page"});
    EXPECT_EQ(app.exitCode.wait_for(0s), std::future_status::timeout);
}

// The exit path stops the search runtime; the quit item only asks for the exit.
TEST(Tray, QuitEndsTheApplicationWithZeroAndLeavesStoppingSearchToTheExitPath) {
    testing::ShellApp app;
    ASSERT_TRUE(tray::BuildTray(app.handle()));
    app.shell->icons.at("main").handlers.onMenuPick("tray-quit");
    ASSERT_EQ(app.exitCode.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(app.exitCode.get(), 0);
    EXPECT_EQ(app.journal->searchShutdowns, 0);
}

TEST(SettingsWindowTitle, FollowsTheLanguageWhenTheWindowExists) {
    auto windows = std::make_shared<testing::MockWindowManager>();
    EXPECT_CALL(*windows, PrimaryMonitor()).WillRepeatedly(Return(Err("no monitor")));
    EXPECT_CALL(*windows, Exists("settings")).WillOnce(Return(true)).WillOnce(Return(false));
    EXPECT_CALL(*windows, SetTitle("settings", "Settings")).WillOnce(Return(Status{}));
    testing::ShellApp app(windows);
    ASSERT_TRUE(tray::BuildTray(app.handle()));
    EXPECT_EQ(app.shell->icons.at("main").image.width, 16u);  // no primary monitor: scale 1
    tray::OnLanguageChanged(app.handle(), R"({"language":"en"})");
    tray::OnLanguageChanged(app.handle(), R"({"language":"zh"})");  // no window now: nothing
    EXPECT_EQ(language::SettingsWindowTitle(false), "设置");
}

}  // namespace
}  // namespace pinnacove
