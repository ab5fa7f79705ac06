// The program's start-up hook and exit path in an application of fakes: the steps that leave a
// trace (tray, launchpad window, Run value, shortcut, update check) in their order, what the others settle,
// a tray that cannot be built, and quitting from the tray.
#include "main/app_setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "app_shell/settings/settings_store.h"
#include "app_shell/shell_app.h"
#include "app_shell/shortcut/launchpad_shortcut.h"
#include "app_shell/state/main_window_state.h"
#include "app_shell/window/fake_window_manager.h"
#include "app_shell/window/launchpad.h"
#include "app_shell/window/shell_context.h"
#include "commands/startup.h"
#include "framework/plugins/store.h"
#include "framework/plugins/store_plugin.h"
#include "framework/window/window_plugin.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using namespace std::chrono_literals;

struct Journal {
    void Add(std::string step) {
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
    }
    std::vector<std::string> Steps() {
        std::lock_guard lock(mutex);
        return steps;
    }
    std::mutex mutex;
    std::vector<std::string> steps;
};

class JournalTray final : public tray::TrayShell {
public:
    explicit JournalTray(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    Status AddIcon(tray::TrayIconSpec spec) override {
        m_journal->Add("tray icon");
        if (fail) return Err("Failed to add tray icon `main`: no notification area");
        std::lock_guard lock(mutex);
        icons[spec.id] = std::move(spec);
        return {};
    }
    void RemoveAll() override {
        m_journal->Add("tray released");
        std::lock_guard lock(mutex);
        icons.clear();
    }
    bool HasIcon(std::string_view id) override {
        std::lock_guard lock(mutex);
        return icons.count(std::string(id)) != 0;
    }
    Status SetItemText(std::string_view, std::string_view, std::string) override { return {}; }
    Status SetTooltip(std::string_view, std::string) override { return {}; }
    std::vector<std::string> MenuTexts() {
        std::lock_guard lock(mutex);
        std::vector<std::string> texts;
        for (const auto& entry : icons.at("main").menu)
            if (!entry.separator) texts.push_back(entry.text);
        return texts;
    }

    bool fail = false;
    std::mutex mutex;
    std::map<std::string, tray::TrayIconSpec> icons;

private:
    std::shared_ptr<Journal> m_journal;
};

class JournalWindows final : public testing::FakeWindowManager {
public:
    explicit JournalWindows(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    Status Create(framework::WindowOptions options) override {
        m_journal->Add("window " + options.label);
        return FakeWindowManager::Create(std::move(options));
    }

private:
    std::shared_ptr<Journal> m_journal;
};

class JournalRunKey final : public startup::RunKey {
public:
    explicit JournalRunKey(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    Result<std::optional<std::string>> Read() override { return std::optional<std::string>(); }
    Status Write(const std::string& data) override {
        m_journal->Add("run value " + data);
        return {};
    }
    Status Remove() override {
        m_journal->Add("run value removed");
        return {};
    }

private:
    std::shared_ptr<Journal> m_journal;
};

class JournalShortcuts final : public launchpad_shortcut::ShortcutRegistrar {
public:
    explicit JournalShortcuts(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    Status Register(const std::string& shortcut, framework::ShortcutHandler) override {
        m_journal->Add("shortcut " + shortcut);
        return {};
    }
    Status Unregister(const std::string&) override { return {}; }

private:
    std::shared_ptr<Journal> m_journal;
};

// The program's start-up and exit over fakes; the loop runs on a thread of its own until the
// application exits or the fixture ends.
class ProgramStartup : public ::testing::Test {
protected:
    void Start(std::vector<std::string> arguments, const std::string& settingsJson = "{}") {
        const auto data = dir.path() / "com.zorvik.pinnacove";
        std::filesystem::create_directories(data);
        std::ofstream(data / "settings.json") << settingsJson;

        auto system = std::make_shared<framework::WindowSystem>();
        system->Attach(windows);
        auto startupHost = std::make_shared<commands::LaunchOnStartupHost>();
        startupHost->runKey = std::make_unique<JournalRunKey>(journal);
        startupHost->executablePath = [] { return Result<std::string>(std::string("C:\\Pinnacove\\pinnacove.exe")); };
        startupHost->openSettings = &settings::OpenSettings;
        startupHost->warn = [this](const std::string& line) { journal->Add(line); };
        auto stores = std::make_shared<framework::StoreCollection>();

        env.arguments = std::move(arguments);
        env.takeMarker = [](const std::filesystem::path&) { return false; };
        env.warn = [this](const std::string& line) { journal->Add(line); };
        // Noted with whether the launchpad had already been asked to show.
        env.startUpdateCheck = [this](const framework::AppHandle& handle) {
            const auto& state = handle.State<app_state::MainWindowState>();
            journal->Add(state.showPending.load() || state.activating.load() ? "update check after activation"
                                                                             : "update check");
        };

        framework::AppBuilder builder;
        builder.Config({"com.zorvik.pinnacove", "Pinnacove", "1.2.3"})
            .Paths(std::make_unique<framework::FixedPathResolver>(dir.path(), ""))
            .Loop(framework::CreatePortableMainLoop())
            .Threads(1, 1)
            .AddPlugin(std::make_unique<framework::StorePlugin>(stores))
            .Manage(stores)
            .Manage(system)
            .Manage(std::make_shared<app_state::MainWindowState>())
            .Manage(std::make_shared<app_state::TrayState>())
            .Manage(std::make_shared<app_state::LaunchpadShortcutState>())
            .Manage(std::shared_ptr<tray::TrayShell>(trayShell))
            .Manage(std::shared_ptr<launchpad_shortcut::ShortcutRegistrar>(std::make_shared<JournalShortcuts>(journal)))
            .Manage(startupHost)
            .Manage(std::make_shared<window_icon::BuiltInLogo>(testing::ReadLogoFile(), &testing::HeaderSizedPicture))
            .Manage(std::make_shared<launchpad_actions::LaunchpadActions>(program::ShellLaunchpadActions(
                [this](const framework::AppHandle&) { journal->Add("search stopped"); })))
            .Setup([this](const framework::AppHandle& app) {
                setupResult.set_value(program::SetupApp(app, env));
                return Status{};
            })
            .OnRun(&program::OnRunEvent);
        auto built = builder.Build();
        ASSERT_TRUE(built) << built.error();
        app = std::move(built).value();
        exitCode = std::async(std::launch::async, [a = app.get()] { return a->Run(); });
    }

    Status SetupResult() {
        auto future = setupResult.get_future();
        // Under Wine on a machine at a load of 50 and more, starting the application took over 10 s.
        if (future.wait_for(40s) != std::future_status::ready) return Err("set-up never ran");
        return future.get();
    }

    // Runs on the main loop and waits for it, so that the single-threaded fakes are read
    // where they are written.
    template <typename F>
    auto OnMain(F read) {
        std::packaged_task<decltype(read())()> task(std::move(read));
        auto result = task.get_future();
        app->Handle().Main().Post([&task] { task(); });
        EXPECT_EQ(result.wait_for(10s), std::future_status::ready);
        return result.get();
    }

    void TearDown() override {
        if (app && exitCode.valid()) {
            app->Handle().Exit(0);
            exitCode.wait();
        }
    }

    testing::TempDir dir;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<JournalTray> trayShell = std::make_shared<JournalTray>(journal);
    std::shared_ptr<JournalWindows> windows = std::make_shared<JournalWindows>(journal);
    program::StartupEnvironment env;
    std::promise<Status> setupResult;
    std::unique_ptr<framework::App> app;
    std::future<int> exitCode;
};

TEST_F(ProgramStartup, RunsEveryStepInOrderAndQuittingFromTheTrayStopsSearchOnceOnTheWayOut) {
    Start({}, R"({"language":"en","windowPersistent":false,"launchpadShortcut":"Alt+Q"})");
    const Status setup = SetupResult();
    ASSERT_TRUE(setup) << setup.error();

    EXPECT_EQ(journal->Steps(), (std::vector<std::string>{"tray icon", "window main",
                                                          "run value \"C:\\Pinnacove\\pinnacove.exe\" --hidden",
                                                          "shortcut alt+KeyQ", "update check"}));
    // The language and the window persistence were settled before the tray was built.
    EXPECT_EQ(trayShell->MenuTexts().front(), "Launchpad: hidden");
    EXPECT_FALSE(app->Handle().State<app_state::MainWindowState>().windowPersistent.load());
    // No "--hidden": the launchpad was activated, and waits for its page to report ready.
    EXPECT_TRUE(app->Handle().State<app_state::MainWindowState>().showPending.load());
    EXPECT_FALSE(OnMain([this] { return windows->Window("main").visible; }));

    OnMain([this] {
        std::lock_guard lock(trayShell->mutex);
        trayShell->icons.at("main").handlers.onMenuPick("tray-quit");
    });
    ASSERT_EQ(exitCode.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(exitCode.get(), 0);
    const auto steps = journal->Steps();
    EXPECT_EQ(std::vector<std::string>(steps.end() - 2, steps.end()),
              (std::vector<std::string>{"search stopped", "tray released"}));
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "search stopped"), 1);
}

TEST_F(ProgramStartup, HiddenStartRunsEveryStepButLeavesTheLaunchpadUnactivated) {
    Start({"--hidden"});
    ASSERT_TRUE(SetupResult());
    const auto steps = journal->Steps();
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[3], "shortcut control+Space");
    EXPECT_EQ(steps[4], "update check");
    EXPECT_FALSE(app->Handle().State<app_state::MainWindowState>().showPending.load());
    EXPECT_FALSE(app->Handle().State<app_state::MainWindowState>().activating.load());
    // The page's ready report asks for the same check (which acts only once per process).
    OnMain([this] { window::NotifyMainWindowReady(window::ShellContextFor(app->Handle())); });
    EXPECT_EQ(journal->Steps().back(), "update check");
    EXPECT_EQ(journal->Steps().size(), 6u);
}

TEST_F(ProgramStartup, ATrayThatCannotBeBuiltEndsStartUpBeforeAnyWindowExists) {
    trayShell->fail = true;
    Start({});
    EXPECT_EQ(SetupResult().error(), "Failed to add tray icon `main`: no notification area");
    // No launchpad, no Run value, no shortcut, no update check.
    EXPECT_EQ(journal->Steps(), std::vector<std::string>{"tray icon"});
    EXPECT_TRUE(OnMain([this] { return windows->windows.empty(); }));
}

TEST(ProgramStartupDeathTest, TheFrameworkStopsTheProcessWhenSetUpFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            testing::TempDir dir;
            framework::AppBuilder builder;
            builder.Paths(std::make_unique<framework::FixedPathResolver>(dir.path(), ""))
                .Loop(framework::CreatePortableMainLoop())
                .Threads(1, 1)
                .Setup([](const framework::AppHandle&) -> Status { return Err("no notification area"); });
            auto app = builder.Build();
            if (app) (void)(*app)->Run();
        },
        "Failed to setup app: no notification area");
}

}  // namespace
}  // namespace pinnacove
