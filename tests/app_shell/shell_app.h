#pragma once
// An application with the shell's state objects, a recording tray shell, the built-in logo
// (PNG frames "decoded" to a plain image of the frame's size) and launchpad actions that
// count what they are asked; its portable main loop runs on a thread of its own.
#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_shell/state/launchpad_actions.h"
#include "app_shell/state/shell_states.h"
#include "app_shell/tray/tray.h"
#include "app_shell/window_icon/window_icon.h"
#include "framework/app.h"
#include "framework/window/window_plugin.h"
#include "support/test_app.h"

namespace pinnacove::testing {

inline std::string ReadLogoFile() {
    std::ifstream in(PINNACOVE_LOGO_ICO, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The size a PNG's header gives, as a picture of that size.
inline Result<framework::IconImage> HeaderSizedPicture(std::string_view png) {
    if (png.size() < 24) return Err("short PNG");
    const auto at = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 2])) << 8 |
               static_cast<unsigned char>(png[i + 3]);
    };
    framework::IconImage image{at(16), at(20), {}};
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0xAB);
    return image;
}

class RecordingTrayShell final : public tray::TrayShell {
public:
    Status AddIcon(tray::TrayIconSpec spec) override {
        std::lock_guard lock(mutex);
        if (failAdd) return Err("Failed to add tray icon `main`: no notification area");
        icons[spec.id] = std::move(spec);
        return {};
    }
    void RemoveAll() override {
        std::lock_guard lock(mutex);
        icons.clear();
    }
    bool HasIcon(std::string_view iconId) override {
        std::lock_guard lock(mutex);
        return icons.count(std::string(iconId)) != 0;
    }
    Status SetItemText(std::string_view iconId, std::string_view itemId, std::string text) override {
        std::lock_guard lock(mutex);
        log.push_back("text " + std::string(itemId));
        const auto icon = icons.find(std::string(iconId));
        if (icon == icons.end()) return Err("no icon");
        if (failItem == itemId) return Err("item `" + failItem + "` is gone");
        for (auto& entry : icon->second.menu) {
            if (entry.id == itemId) entry.text = std::move(text);
        }
        return {};
    }
    Status SetTooltip(std::string_view iconId, std::string text) override {
        std::lock_guard lock(mutex);
        log.push_back("tooltip");
        icons.at(std::string(iconId)).tooltip = std::move(text);
        return {};
    }
    std::vector<std::string> Texts(const std::string& iconId = "main") {
        std::lock_guard lock(mutex);
        std::vector<std::string> texts;
        for (const auto& entry : icons.at(iconId).menu) texts.push_back(entry.separator ? "-" : entry.text);
        return texts;
    }

    std::mutex mutex;
    std::map<std::string, tray::TrayIconSpec> icons;
    std::vector<std::string> log;
    bool failAdd = false;
    std::string failItem;
};

struct ActionJournal {
    std::atomic<int> activations{0};
    std::atomic<int> toggles{0};
    std::atomic<int> searchShutdowns{0};
    std::atomic<bool> visible{false};
    std::mutex mutex;
    std::vector<std::string> settingsSteps;
    Status createResult;
    Status activateResult;
};

class ShellApp {
public:
    explicit ShellApp(std::shared_ptr<framework::WindowManager> windows = nullptr) {
        framework::AppBuilder builder;
        auto system = std::make_shared<framework::WindowSystem>();
        if (windows) system->Attach(std::move(windows));
        launchpad_actions::LaunchpadActions actions;
        actions.activateMainWindow = [j = journal](const framework::AppHandle&) { ++j->activations; };
        actions.toggleMainWindow = [j = journal](const framework::AppHandle&) { ++j->toggles; };
        actions.isMainWindowVisible = [j = journal](const framework::AppHandle&) { return j->visible.load(); };
        actions.createSettingsWindow = [j = journal](const framework::AppHandle&) {
            std::lock_guard lock(j->mutex);
            j->settingsSteps.push_back("create");
            return j->createResult;
        };
        actions.activateSettingsWindow = [j = journal](const framework::AppHandle&) {
            std::lock_guard lock(j->mutex);
            j->settingsSteps.push_back("activate");
            return j->activateResult;
        };
        actions.shutdownSearchRuntime = [j = journal](const framework::AppHandle&) { ++j->searchShutdowns; };
        builder.Paths(std::make_unique<framework::FixedPathResolver>(dir.path(), ""))
            .Loop(framework::CreatePortableMainLoop())
            .Threads(1, 1)
            .Manage(std::make_shared<app_state::TrayState>())
            .Manage(std::make_shared<app_state::LaunchpadShortcutState>())
            .Manage(std::shared_ptr<tray::TrayShell>(shell))
            .Manage(system)
            .Manage(std::make_shared<window_icon::BuiltInLogo>(ReadLogoFile(), &HeaderSizedPicture))
            .Manage(std::make_shared<launchpad_actions::LaunchpadActions>(std::move(actions)));
        auto app = builder.Build();
        if (!app) {
            ADD_FAILURE() << app.error();
            return;
        }
        m_app = std::move(app).value();
        exitCode = std::async(std::launch::async, [app = m_app.get()] { return app->Run(); });
    }
    ~ShellApp() {
        if (m_app) tray::ReleaseTray(m_app->Handle());
        if (m_app) m_app->Handle().Exit(0);
        if (exitCode.valid()) exitCode.wait();
    }

    framework::AppHandle handle() const { return m_app->Handle(); }

    TempDir dir;
    std::shared_ptr<RecordingTrayShell> shell = std::make_shared<RecordingTrayShell>();
    std::shared_ptr<ActionJournal> journal = std::make_shared<ActionJournal>();
    std::future<int> exitCode;

private:
    std::unique_ptr<framework::App> m_app;
};

}  // namespace pinnacove::testing
