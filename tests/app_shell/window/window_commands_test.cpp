// The window commands through the real dispatcher and runtime, over an in-memory window
// manager: argument reading, the answers, and the asynchronous creation commands.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_shell/state/main_window_state.h"
#include "app_shell/state/shell_states.h"
#include "fake_window_manager.h"
#include "framework/window/window_plugin.h"
#include "main/dispatcher.h"
#include "main/run.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;

// The answer as the page would receive it: json is unparsed text, holding the result on success
// and an encoded error string on failure.
struct Answer {
    bool ok = false;
    std::string json;
};

// Runs the application loop on its own thread while the test thread plays the page. The fixture
// keeps shared pointers to the window system, the launchpad state and the fake manager, so a test
// can look at the effects of a command as well as its answer.
class WindowCommandsTest : public ::testing::Test {
protected:
    WindowCommandsTest() {
        framework::AppBuilder builder;
        builder.Config(program::ApplicationConfig())
            .Paths(std::make_unique<framework::FixedPathResolver>(m_dir.path(), ""))
            .Loop(framework::CreatePortableMainLoop())
            .Dispatcher(&program::DispatchCommand)
            .Threads(2, 2)
            .Manage(m_system)
            .Manage(m_state)
            .Manage(std::make_shared<app_state::TrayState>());
        auto app = builder.Build();
        EXPECT_TRUE(app) << (app ? "" : app.error());
        m_app = std::move(app).value();
        // The fake manager is attached before the loop thread starts, so the commands sent by the
        // tests find a window manager in place.
        m_system->Attach(m_windows);
        // The thread holds a raw pointer to the app, which stays valid because the destructor
        // joins the thread before m_app is released.
        m_main = std::thread([app = m_app.get()] { app->Run(); });
    }
    ~WindowCommandsTest() override {
        // The order matters: Exit ends the loop, join waits until the main thread has left it, and
        // then the windows are shut down. Destroying a thread that is still joinable would
        // terminate the process.
        m_app->Handle().Exit(0);
        m_main.join();
        m_windows->Shutdown();
    }

    // One call routed as a page's call is: on the main thread, answered now or by a task.
    Answer Call(const std::string& command, json args = json::object()) {
        // The promise is shared because it can be moved but not copied, while the callback may
        // need copying, and because the callback can outlive this call's stack frame. It accepts
        // one value, so a second answer to the same request would throw.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto answer = promise->get_future();
        framework::InvokeRequest request;
        request.command = command;
        request.args = std::move(args);
        // Calls are presented as coming from the launchpad's page, whichever window the command
        // acts on.
        request.windowLabel = "main";
        m_app->Handle().Route(std::move(request), framework::Responder(command, [promise](bool ok, std::string text) {
                                  promise->set_value({ok, std::move(text)});
                              }));
        // The answer may be set from another thread, so the wait is bounded and the failure
        // message names the command.
        EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << command;
        return answer.get();
    }

    testing::TempDir m_dir;
    std::shared_ptr<framework::WindowSystem> m_system = std::make_shared<framework::WindowSystem>();
    std::shared_ptr<app_state::MainWindowState> m_state = std::make_shared<app_state::MainWindowState>();
    std::shared_ptr<testing::FakeWindowManager> m_windows = std::make_shared<testing::FakeWindowManager>();
    std::unique_ptr<framework::App> m_app;
    std::thread m_main;
};

TEST_F(WindowCommandsTest, CreatingTheSettingsWindowRunsAsATaskAndAnswersNull) {
    const auto created = Call("create_settings_window", {{"returnToMain", true}, {"tab", "ai"}});
    EXPECT_TRUE(created.ok) << created.json;
    EXPECT_EQ(created.json, "null");
    ASSERT_TRUE(m_windows->Has("settings"));
    EXPECT_EQ(m_windows->Window("settings").options.pageQuery, "page=settings&returnToMain=1&tab=ai");

    // The open window is brought forward on the main thread instead of being rebuilt.
    const auto again = Call("create_settings_window", {{"returnToMain", false}, {"tab", nullptr}});
    EXPECT_TRUE(again.ok) << again.json;
    // The count of created windows stays at one although the arguments differ from the first call.
    EXPECT_EQ(m_windows->created.size(), 1u);
    EXPECT_TRUE(m_windows->Window("settings").visible);

    // An omitted returnToMain is refused, whereas the null tab in the call before was accepted as
    // no tab.
    const auto bad = Call("create_settings_window", {{"tab", "ai"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.json, framework::JsonString("invalid args `returnToMain` for command `create_settings_window`: "
                                              "command create_settings_window missing required key returnToMain"));
}

TEST_F(WindowCommandsTest, TheWallpaperViewerIsCreatedOnceAndItsFailuresAnswered) {
    // Makes the fake refuse creation; the command puts its own prefix before the manager's error
    // text.
    m_windows->createError = "no room";
    const auto failed = Call("open_wallpaper_viewer", {{"src", "/a.png"}, {"title", "t"}, {"subtitle", ""}});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.json, framework::JsonString("Failed to create wallpaper viewer window: no room"));

    // The same request then succeeds, which shows that a failed attempt leaves nothing behind that
    // blocks a retry.
    m_windows->createError.reset();
    EXPECT_EQ(Call("open_wallpaper_viewer", {{"src", "/a.png"}, {"title", "t"}, {"subtitle", ""}}).json, "null");
    // Slash and dot are escaped in the path, and the empty subtitle keeps its key with nothing
    // after the equals sign.
    EXPECT_EQ(m_windows->Window("wallpaper-viewer").options.pageQuery,
              "page=wallpaper-viewer&src=%2Fa%2Epng&title=t&subtitle=");
    // A second open with other values also answers null but creates no further window.
    EXPECT_EQ(Call("open_wallpaper_viewer", {{"src", "/b.png"}, {"title", "u"}, {"subtitle", "v"}}).json, "null");
    EXPECT_EQ(m_windows->created.size(), 1u);
}

TEST_F(WindowCommandsTest, SynchronousCommandsReadTheirArgumentsAndAnswer) {
    EXPECT_EQ(Call("get_main_window_always_on_top_enabled").json, "false");
    // The setter answers with the flag's value, and the getter after it confirms that the value
    // was kept.
    EXPECT_EQ(Call("set_main_window_always_on_top_enabled", {{"enabled", true}}).json, "true");
    EXPECT_EQ(Call("get_main_window_always_on_top_enabled").json, "true");
    EXPECT_EQ(Call("sync_window_persistent_state", {{"enabled", true}}).json, "true");
    // The command writes to the same state object the fixture registered, so the flag can be read
    // here directly.
    EXPECT_TRUE(m_state->windowPersistent.load());

    // A negative width fails while the arguments are read, and the error names that argument
    // rather than the valid height.
    const auto width = Call("set_window_mode", {{"mode", "medium"}, {"width", -1}, {"height", 720}});
    EXPECT_FALSE(width.ok);
    EXPECT_NE(width.json.find("invalid args `width` for command `set_window_mode`"), std::string::npos);
    // Width may be null and height may be left out altogether.
    EXPECT_EQ(Call("set_window_mode", {{"mode", "medium"}, {"width", nullptr}}).json, "null");

    EXPECT_EQ(Call("activate_window", {{"label", "settings"}}).json,
              framework::JsonString("Window `settings` not found"));
    EXPECT_EQ(Call("activate_settings_window").json, framework::JsonString("Settings window not found"));
    // Closing a settings window that does not exist succeeds, unlike activating one, which answers
    // an error.
    EXPECT_EQ(Call("close_settings_window", {{"returnToMain", false}}).json, "null");
    EXPECT_EQ(Call("apply_window_style", {{"style", "nativeAcrylic"}, {"themeMode", nullptr}}).json, "null");
    EXPECT_EQ(Call("toggle_window").json, "null");
}

}  // namespace
}  // namespace pinnacove
