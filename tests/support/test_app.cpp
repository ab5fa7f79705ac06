/*
 * Builds an application over a fresh temporary folder, runs it on a second thread and stops it
 * again on destruction. The build gets the test's assets and registrations; if it fails, a test
 * failure is recorded and neither app nor thread exists. The running thread uses the app through a
 * plain pointer, so teardown has a fixed order.
 */
#include "support/test_app.h"

#include <gtest/gtest.h>

#include "ai/run_registry.h"
#include "app_shell/state/main_window_state.h"
#include "app_shell/state/shell_states.h"
#include "base/random.h"
#include "main/dispatcher.h"
#include "main/run.h"
#include "updater/pending_update.h"

namespace pinnacove::testing {

TempDir::TempDir() {
    auto suffix = RandomHex(8);
    m_path = std::filesystem::temp_directory_path() / ("pinnacove-test-" + (suffix ? *suffix : std::string("x")));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal, such as a file still open, from throwing out
    // of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

TestApp::TestApp(TestAppOptions options) : m_assets(std::move(options.assets)) {
    framework::AppBuilder builder;
    builder.Config(program::ApplicationConfig())
        .Paths(std::make_unique<framework::FixedPathResolver>(m_dir.path(), options.pathError))
        .Loop(framework::CreatePortableMainLoop())
        .Assets(m_assets)
        .Dispatcher(&program::DispatchCommand)
        .Threads(2, 2);
    // The program's state objects, as the real builder registers them.
    builder.Manage(std::make_shared<updater::PendingUpdate>())
        .Manage(std::make_shared<app_state::MainWindowState>())
        .Manage(std::make_shared<app_state::LaunchpadShortcutState>())
        .Manage(std::make_shared<app_state::TrayState>())
        .Manage(std::make_shared<ai::AiRunRegistry>());
    if (options.configure) options.configure(builder);
    auto app = builder.Build();
    if (!app) {
        ADD_FAILURE() << app.error();
        return;
    }
    m_app = std::move(app).value();
    m_main = std::thread([app = m_app.get()] { app->Run(); });
}

TestApp::~TestApp() {
    // Exit lets Run return, the join waits for that, and then the app can be freed. The folder is
    // a member, so it is deleted after this body.
    if (m_app) m_app->Handle().Exit(0);
    if (m_main.joinable()) m_main.join();
    m_app.reset();
}

}  // namespace pinnacove::testing
