#pragma once
// A shell context made of fakes: an in-memory window manager, a platform whose foreground
// the test controls, a clock that moves only when the shell sleeps, threads and main-thread
// tasks that the test runs itself, and recorders for events, warnings and tray refreshes.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_shell/window/shell_context.h"
#include "fake_window_manager.h"

namespace pinnacove::testing {

class FakePlatform final : public window::WindowPlatform {
public:
    void* foreground = nullptr;
    bool refuseForeground = false;
    // The system lets a window forward while the lock time-out is 0.
    bool grantWhenUnlocked = false;
    std::optional<std::uint32_t> lockTimeout = 200000;
    bool lockTimeoutWritable = true;
    std::vector<std::uint32_t> lockTimeoutWrites;
    int foregroundAttempts = 0;
    int raises = 0;  // MoveToTop calls: one per bring-to-front
    std::optional<std::string> frameError;
    std::map<std::pair<void*, std::uint32_t>, std::uint32_t> frameAttributes;

    std::optional<std::uint32_t> Attribute(void* window, std::uint32_t attribute) const {
        const auto it = frameAttributes.find({window, attribute});
        if (it == frameAttributes.end()) return std::nullopt;
        return it->second;
    }

    bool SetForegroundWindow(void* window) override {
        ++foregroundAttempts;
        const bool unlocked = grantWhenUnlocked && lockTimeout && *lockTimeout == 0;
        if (refuseForeground && !unlocked) return false;
        foreground = window;
        return true;
    }
    void* ForegroundWindow() override { return foreground; }
    std::optional<std::uint32_t> ForegroundLockTimeout() override { return lockTimeout; }
    bool SetForegroundLockTimeout(std::uint32_t value) override {
        if (!lockTimeoutWritable) return false;
        lockTimeoutWrites.push_back(value);
        lockTimeout = value;
        return true;
    }
    bool MoveToTop(void*) override {
        ++raises;
        return true;
    }
    bool BringWindowToTop(void*) override { return true; }
    bool SetActiveWindow(void*) override { return true; }
    bool SetFocus(void*) override { return true; }
    Status SetFrameAttribute(void* window, std::uint32_t attribute, std::uint32_t value) override {
        if (frameError) return Err(*frameError);
        frameAttributes[{window, attribute}] = value;
        return {};
    }
};

// Time moves by exactly what the shell sleeps. Started threads and posted tasks wait in
// queues until the test runs them.
class FakeTimers final : public window::ShellTimers {
public:
    explicit FakeTimers(std::shared_ptr<app_state::MonotonicInstant> now) : m_now(std::move(now)) {}

    std::deque<std::function<void()>> threads;
    std::deque<std::function<void()>> posted;
    std::vector<std::chrono::milliseconds> sleeps;
    // Runs after every sleep (the world changing while the thread sleeps).
    std::function<void()> afterSleep;
    // Posted tasks run at once, as if the main thread were idle.
    bool runPostedAtOnce = true;

    void Sleep(std::chrono::milliseconds duration) override {
        *m_now += duration;
        sleeps.push_back(duration);
        if (afterSleep) afterSleep();
    }
    void StartThread(std::function<void()> body) override { threads.push_back(std::move(body)); }
    void PostToMain(std::function<void()> task) override {
        if (runPostedAtOnce) {
            task();
        } else {
            posted.push_back(std::move(task));
        }
    }

    // Runs the started threads, one after the other, including threads they start.
    void RunThreads() {
        while (!threads.empty()) {
            auto body = std::move(threads.front());
            threads.pop_front();
            body();
        }
    }

private:
    std::shared_ptr<app_state::MonotonicInstant> m_now;
};

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        state = std::make_shared<app_state::MainWindowState>([now = now] { return *now; });
        shell.windows = [windows = windows] { return std::static_pointer_cast<framework::WindowManager>(windows); };
        shell.state = state;
        shell.english = [this] { return english; };
        shell.platform = &platform;
        shell.timers = timers;
        shell.emit = [this](const std::string& event, const std::string& payload) {
            emitted.emplace_back(event, payload);
        };
        shell.settings = [this](const std::string& key) -> std::optional<nlohmann::json> {
            const auto it = settings.find(key);
            if (it == settings.end()) return std::nullopt;
            return it->second;
        };
        shell.visibilityChanged = [this] { ++trayRefreshes; };
        shell.startUpdateCheck = [this] { ++updateChecks; };
        shell.warn = [this](const std::string& line) { warnings.push_back(line); };
    }

    // The windows' handlers and the queued threads hold the context, which holds them.
    ~ShellFixture() override {
        windows->Shutdown();
        timers->threads.clear();
        timers->posted.clear();
    }

    void Advance(std::chrono::milliseconds duration) { *now += duration; }

    std::size_t EventCount(const std::string& name) const {
        std::size_t count = 0;
        for (const auto& [event, payload] : emitted) count += event == name;
        return count;
    }

    std::shared_ptr<app_state::MonotonicInstant> now =
        std::make_shared<app_state::MonotonicInstant>(std::chrono::hours(1000));
    std::shared_ptr<FakeWindowManager> windows = std::make_shared<FakeWindowManager>();
    std::shared_ptr<app_state::MainWindowState> state;
    FakePlatform platform;
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>(now);
    std::map<std::string, nlohmann::json> settings;
    bool english = false;
    std::vector<std::pair<std::string, std::string>> emitted;
    std::vector<std::string> warnings;
    int trayRefreshes = 0;
    int updateChecks = 0;
    window::ShellContext shell;
};

}  // namespace pinnacove::testing
