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

inline constexpr std::uint32_t kAppStyle = 0x00CF0000;      // WS_OVERLAPPEDWINDOW
inline constexpr std::uint32_t kVisibleBit = 0x10000000;    // WS_VISIBLE
inline constexpr std::uint32_t kMinimizedBit = 0x20000000;  // WS_MINIMIZE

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
    // The creating thread; 0 stands for the process's one thread (numbered as the process).
    std::uint32_t thread = 0;
};

// Windows are numbered from 1 in the order they are added (EnumWindows order); message-only
// windows are a separate list. The process snapshot lists every process that has an image or a
// window, under the file name of its image; `reads` counts the calls about each window.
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
    std::vector<WindowHandle> TopLevelWindowOrder() override {
        ++orderListings;
        std::vector<WindowHandle> order;
        for (std::size_t number : m_topLevel) order.push_back(Handle(number));
        // As Wine does: the message-only windows after the top-level ones.
        if (orderHoldsMessageOnly)
            for (std::size_t number : m_messageOnly) order.push_back(Handle(number));
        return order;
    }
    std::optional<std::vector<ProcessThreads>> ListProcesses() override {
        ++processListings;
        if (!listsProcesses) return std::nullopt;
        std::map<std::uint32_t, std::set<std::uint32_t>> threads;
        for (const auto& [pid, image] : images) threads[pid];
        for (const auto& [pid, count] : threadsWithoutWindows)
            for (std::uint32_t i = 1; i <= count; ++i) threads[pid].insert(pid * 1000 + i);
        for (std::size_t i = 0; i < m_windows.size(); ++i) threads[m_windows[i].pid].insert(ThreadOf(m_windows[i]));
        std::vector<ProcessThreads> processes;
        for (const auto& [pid, ids] : threads) {
            ProcessThreads process{pid, {}, {ids.begin(), ids.end()}};
            if (auto name = listedNames.find(pid); name != listedNames.end()) {
                process.image_name = name->second;
            } else if (auto image = images.find(pid); image != images.end()) {
                const std::size_t slash = image->second.find_last_of("\\/");
                process.image_name = image->second.substr(slash == std::string::npos ? 0 : slash + 1);
            }
            processes.push_back(std::move(process));
        }
        return processes;
    }
    std::vector<WindowHandle> ThreadWindows(std::uint32_t threadId) override {
        ++threadListings;
        // Newest first, as no caller may rely on the order.
        std::vector<WindowHandle> own;
        for (auto it = m_topLevel.rbegin(); it != m_topLevel.rend(); ++it)
            if (ThreadOf(m_windows.at(*it - 1)) == threadId) own.push_back(Handle(*it));
        return own;
    }
    std::uint32_t ProcessId(WindowHandle window) override { return Read(window).pid; }
    std::optional<std::string> ProcessImagePath(std::uint32_t processId) override {
        ++imageQueries[processId];
        auto found = images.find(processId);
        if (found == images.end()) return std::nullopt;
        return found->second;
    }
    int TitleLength(WindowHandle window) override { return static_cast<int>(Read(window).title.size()); }
    bool HasOwner(WindowHandle window) override { return Read(window).owned; }
    // The visible and minimised flags are the style's bits, as on the system.
    std::uint32_t Style(WindowHandle window) override {
        const FakeWindow& w = Read(window);
        return (w.style & ~(kVisibleBit | kMinimizedBit)) | (w.visible ? kVisibleBit : 0) |
               (w.minimized ? kMinimizedBit : 0);
    }
    std::uint32_t ExtendedStyle(WindowHandle window) override { return Read(window).exStyle; }
    std::optional<ScreenRect> NormalRect(WindowHandle window) override { return Read(window).normal; }
    std::string ClassName(WindowHandle window) override { return Read(window).className; }
    bool IsVisible(WindowHandle window) override { return Read(window).visible; }
    bool IsMinimized(WindowHandle window) override { return Read(window).minimized; }
    std::optional<ScreenRect> IconRect(WindowHandle host, std::uint32_t id) override {
        ++iconProbes;
        if (!At(host).iconIds.count(id)) return std::nullopt;
        return ScreenRect{1800, 1040, 1824, 1064};
    }

    std::map<std::uint32_t, std::string> images;
    // Names the snapshot lists instead of the image's file name.
    std::map<std::uint32_t, std::string> listedNames;
    // Threads a process has beside those of its windows (numbered pid * 1000 + 1, ...).
    std::map<std::uint32_t, std::uint32_t> threadsWithoutWindows;
    bool listsProcesses = true;
    bool orderHoldsMessageOnly = false;
    std::map<std::uint32_t, int> imageQueries;
    std::map<WindowHandle, int> reads;
    int iconProbes = 0;
    int messageOnlySteps = 0;
    int enumerations = 0;
    int orderListings = 0;
    int processListings = 0;
    int threadListings = 0;

private:
    const FakeWindow& Read(WindowHandle window) {
        ++reads[window];
        return At(window);
    }
    static std::uint32_t ThreadOf(const FakeWindow& window) { return window.thread ? window.thread : window.pid; }

    std::vector<FakeWindow> m_windows;
    std::vector<std::size_t> m_topLevel;
    std::vector<std::size_t> m_messageOnly;
};

}  // namespace pinnacove::launch::testing
