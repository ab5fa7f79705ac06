#pragma once
// Small fakes of the desktop and the clock for the launch tests.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell_integration/launch/poll.h"
#include "shell_integration/launch/running_app.h"

namespace pinnacove::launch::testing {

// Time moves only when someone sleeps; `onSleep` lets a test change the desktop as time passes.
class FakeClock final : public Clock {
public:
    Instant Now() override { return m_now; }
    void Sleep(Millis duration) override {
        m_now += duration;
        ++sleeps;
        if (onSleep) onSleep(ElapsedMs());
    }
    void Advance(std::chrono::microseconds duration) { m_now += duration; }
    std::int64_t ElapsedMs() const { return ElapsedMillis(Instant{}, m_now); }

    std::function<void(std::int64_t)> onSleep;
    int sleeps = 0;

private:
    Instant m_now{};
};

class FakeLines final : public DiagnosticLines {
public:
    void Print(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

inline constexpr std::uint32_t kAppStyle = 0x00CF0000;  // WS_OVERLAPPEDWINDOW

struct FakeWindow {
    std::uint32_t pid = 0;
    std::string title = "Window";
    bool owned = false;
    std::uint32_t style = kAppStyle;
    std::uint32_t exStyle = 0;
    std::optional<ScreenRect> normal = ScreenRect{0, 0, 300, 200};
    std::string className = "AppWindow";
    bool visible = true;
    bool minimized = false;
    std::set<std::uint32_t> iconIds;
};

// Windows are numbered from 1 in the order they are added (EnumWindows order); message-only
// windows are a separate list.
class FakeWindows final : public WindowSystem {
public:
    WindowHandle Add(FakeWindow window) {
        m_windows.push_back(std::move(window));
        m_topLevel.push_back(m_windows.size());
        return Handle(m_windows.size());
    }
    WindowHandle AddMessageOnly(FakeWindow window) {
        m_windows.push_back(std::move(window));
        m_messageOnly.push_back(m_windows.size());
        return Handle(m_windows.size());
    }
    FakeWindow& At(WindowHandle handle) { return m_windows.at(Index(handle) - 1); }
    static WindowHandle Handle(std::size_t number) { return reinterpret_cast<WindowHandle>(number); }
    static std::size_t Index(WindowHandle handle) { return reinterpret_cast<std::size_t>(handle); }

    void EnumTopLevelWindows(const std::function<void(WindowHandle)>& visit) override {
        ++enumerations;
        for (std::size_t number : m_topLevel) visit(Handle(number));
    }
    WindowHandle NextMessageOnlyWindow(WindowHandle after) override {
        ++messageOnlySteps;
        bool take = after == nullptr;
        for (std::size_t number : m_messageOnly) {
            if (take) return Handle(number);
            if (Handle(number) == after) take = true;
        }
        return nullptr;
    }
    std::uint32_t ProcessId(WindowHandle window) override { return At(window).pid; }
    std::optional<std::string> ProcessImagePath(std::uint32_t processId) override {
        ++imageQueries[processId];
        auto found = images.find(processId);
        if (found == images.end()) return std::nullopt;
        return found->second;
    }
    int TitleLength(WindowHandle window) override { return static_cast<int>(At(window).title.size()); }
    bool HasOwner(WindowHandle window) override { return At(window).owned; }
    std::uint32_t Style(WindowHandle window) override { return At(window).style; }
    std::uint32_t ExtendedStyle(WindowHandle window) override { return At(window).exStyle; }
    std::optional<ScreenRect> NormalRect(WindowHandle window) override { return At(window).normal; }
    std::string ClassName(WindowHandle window) override { return At(window).className; }
    bool IsVisible(WindowHandle window) override { return At(window).visible; }
    bool IsMinimized(WindowHandle window) override { return At(window).minimized; }
    std::optional<ScreenRect> IconRect(WindowHandle host, std::uint32_t id) override {
        ++iconProbes;
        if (!At(host).iconIds.count(id)) return std::nullopt;
        return ScreenRect{1800, 1040, 1824, 1064};
    }

    std::map<std::uint32_t, std::string> images;
    std::map<std::uint32_t, int> imageQueries;
    int iconProbes = 0;
    int messageOnlySteps = 0;
    int enumerations = 0;

private:
    std::vector<FakeWindow> m_windows;
    std::vector<std::size_t> m_topLevel;
    std::vector<std::size_t> m_messageOnly;
};

}  // namespace pinnacove::launch::testing
