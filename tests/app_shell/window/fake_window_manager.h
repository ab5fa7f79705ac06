#pragma once
// An in-memory WindowManager: windows are records of what was asked of them, events are
// fired by the test. Single-threaded; handlers may call back into the manager.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/window/window_manager.h"

namespace pinnacove::testing {

struct FakeWindow {
    framework::WindowOptions options;
    void* handle = nullptr;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    std::string title;
    std::optional<framework::WindowSize> size;
    std::optional<framework::WindowPosition> position;
    int centred = 0;
    std::vector<std::string> evals;
    std::vector<bool> skipTaskbarCalls;
};

class FakeWindowManager : public framework::WindowManager {
public:
    std::map<std::string, FakeWindow> windows;
    std::vector<std::string> created;    // labels, in creation order
    std::vector<std::string> destroyed;  // labels, in order
    std::optional<std::string> createError;
    std::optional<std::string> destroyError;
    bool visibilityUnreadable = false;
    bool outerPositionUnreadable = false;
    std::optional<framework::MonitorInfo> currentMonitor;
    std::optional<framework::MonitorInfo> primaryMonitor;
    framework::PhysicalPosition outerPosition{100, 50};
    framework::PhysicalPosition innerPosition{108, 50};

    FakeWindow& Window(const std::string& label) { return windows.at(label); }
    bool Has(const std::string& label) const { return windows.count(label) != 0; }

    // Delivers `event` to the window's handlers, as the real manager does on the main thread.
    void Fire(const std::string& label, framework::WindowEvent event) {
        event.label = label;
        std::vector<framework::WindowEventHandler> handlers;
        for (const auto& [id, subscription] : m_handlers)
            if (subscription.first == label) handlers.push_back(subscription.second);
        for (const auto& handler : handlers) handler(event);
    }
    void FireFocus(const std::string& label, bool focused) {
        framework::WindowEvent event;
        event.kind = framework::WindowEventKind::FocusChanged;
        event.focused = focused;
        Fire(label, event);
    }
    void FirePageLoaded(const std::string& label) {
        framework::WindowEvent event;
        event.kind = framework::WindowEventKind::PageLoad;
        event.pageLoad.stage = framework::PageLoadStage::Finished;
        Fire(label, event);
    }
    std::size_t HandlerCount(const std::string& label) const {
        std::size_t count = 0;
        for (const auto& [id, subscription] : m_handlers) count += subscription.first == label;
        return count;
    }

    Status Create(framework::WindowOptions options) override {
        if (Has(options.label)) return Err("label in use");
        if (createError) return Err(*createError);
        FakeWindow window;
        window.handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + m_nextHandle++));
        window.visible = options.visible;
        window.alwaysOnTop = options.alwaysOnTop;
        window.skipTaskbar = options.skipTaskbar;
        window.resizable = options.resizable;
        window.minimizable = options.minimizable;
        window.maximizable = options.maximizable;
        window.title = options.title;
        const std::string label = options.label;
        if (options.onEvent) m_handlers.emplace(m_nextId++, std::make_pair(label, options.onEvent));
        window.options = std::move(options);
        windows.emplace(label, std::move(window));
        created.push_back(label);
        return {};
    }
    bool Exists(const std::string& label) override { return Has(label); }
    std::vector<std::string> Labels() override {
        std::vector<std::string> labels;
        for (const auto& [label, window] : windows) labels.push_back(label);
        return labels;
    }

    Status Show(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { w.visible = true; });
    }
    Status Hide(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { w.visible = false; });
    }
    Result<bool> IsVisible(const std::string& l) override {
        if (visibilityUnreadable) return Err("visibility unreadable");
        return Get(l, [](FakeWindow& w) { return w.visible; });
    }
    Result<bool> IsFocused(const std::string& l) override {
        return Get(l, [](FakeWindow&) { return false; });
    }
    Status SetFocus(const std::string& l) override {
        return Set(l, [](FakeWindow&) {});
    }
    Status Minimize(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { w.minimized = true; });
    }
    Status Unminimize(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { w.minimized = false; });
    }
    Result<bool> IsMinimized(const std::string& l) override {
        return Get(l, [](FakeWindow& w) { return w.minimized; });
    }
    Status Maximize(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { w.maximized = true; });
    }
    Status Unmaximize(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { w.maximized = false; });
    }
    Status ToggleMaximize(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { w.maximized = !w.maximized; });
    }
    Result<bool> IsMaximized(const std::string& l) override {
        return Get(l, [](FakeWindow& w) { return w.maximized; });
    }
    Status SetFullscreen(const std::string& l, bool on) override {
        return Set(l, [on](FakeWindow& w) { w.fullscreen = on; });
    }
    Result<bool> IsFullscreen(const std::string& l) override {
        return Get(l, [](FakeWindow& w) { return w.fullscreen; });
    }
    Status SetAlwaysOnTop(const std::string& l, bool on) override {
        return Set(l, [on](FakeWindow& w) { w.alwaysOnTop = on; });
    }
    Result<bool> IsAlwaysOnTop(const std::string& l) override {
        return Get(l, [](FakeWindow& w) { return w.alwaysOnTop; });
    }
    Status SetSkipTaskbar(const std::string& l, bool skip) override {
        return Set(l, [skip](FakeWindow& w) {
            w.skipTaskbar = skip;
            w.skipTaskbarCalls.push_back(skip);
        });
    }
    Status SetResizable(const std::string& l, bool on) override {
        return Set(l, [on](FakeWindow& w) { w.resizable = on; });
    }
    Status SetMinimizable(const std::string& l, bool on) override {
        return Set(l, [on](FakeWindow& w) { w.minimizable = on; });
    }
    Status SetMaximizable(const std::string& l, bool on) override {
        return Set(l, [on](FakeWindow& w) { w.maximizable = on; });
    }
    Status SetSize(const std::string& l, framework::WindowSize size) override {
        return Set(l, [size](FakeWindow& w) { w.size = size; });
    }
    Status SetPosition(const std::string& l, framework::WindowPosition position) override {
        return Set(l, [position](FakeWindow& w) { w.position = position; });
    }
    Status Center(const std::string& l) override {
        return Set(l, [](FakeWindow& w) { ++w.centred; });
    }
    Result<framework::PhysicalSize> InnerSize(const std::string& l) override {
        return Get(l, [](FakeWindow&) { return framework::PhysicalSize{1312, 752}; });
    }
    Result<framework::PhysicalSize> OuterSize(const std::string& l) override {
        return Get(l, [](FakeWindow&) { return framework::PhysicalSize{1328, 760}; });
    }
    Result<framework::PhysicalPosition> InnerPosition(const std::string& l) override {
        return Get(l, [this](FakeWindow&) { return innerPosition; });
    }
    Result<framework::PhysicalPosition> OuterPosition(const std::string& l) override {
        if (outerPositionUnreadable) return Err("outer position unreadable");
        return Get(l, [this](FakeWindow&) { return outerPosition; });
    }
    Result<double> ScaleFactor(const std::string& l) override {
        return Get(l, [](FakeWindow&) { return 1.0; });
    }
    Result<std::optional<framework::MonitorInfo>> CurrentMonitor(const std::string& l) override {
        if (!Has(l)) return framework::WindowNotFound(l);
        return currentMonitor;
    }
    Result<std::optional<framework::MonitorInfo>> PrimaryMonitor() override { return primaryMonitor; }
    Status SetTitle(const std::string& l, const std::string& title) override {
        return Set(l, [title](FakeWindow& w) { w.title = title; });
    }
    Result<std::string> Title(const std::string& l) override {
        return Get(l, [](FakeWindow& w) { return w.title; });
    }
    Status SetIcon(const std::string& l, framework::OwnedIcon) override {
        return Set(l, [](FakeWindow&) {});
    }
    Status SetIconImage(const std::string& l, const framework::IconImage&) override {
        return Set(l, [](FakeWindow&) {});
    }
    Status Close(const std::string& l) override { return Destroy(l); }
    Status Destroy(const std::string& l) override {
        if (!Has(l)) return framework::WindowNotFound(l);
        if (destroyError) return Err(*destroyError);
        framework::WindowEvent event;
        event.kind = framework::WindowEventKind::Destroyed;
        Fire(l, event);
        windows.erase(l);
        destroyed.push_back(l);
        std::erase_if(m_handlers, [&](const auto& entry) { return entry.second.first == l; });
        return {};
    }
    // Drops the windows and their handlers (which may hold the manager themselves).
    void Shutdown() override {
        windows.clear();
        m_handlers.clear();
    }
    Status StartDragging(const std::string& l) override {
        return Set(l, [](FakeWindow&) {});
    }
    Result<void*> NativeHandle(const std::string& l) override {
        return Get(l, [](FakeWindow& w) { return w.handle; });
    }
    Status Navigate(const std::string& l, const std::string& query) override {
        return Set(l, [query](FakeWindow& w) { w.options.pageQuery = query; });
    }
    Result<std::string> PageAddress(const std::string& l) override {
        return Get(l, [](FakeWindow& w) { return "index.html?" + w.options.pageQuery; });
    }
    Status Eval(const std::string& l, const std::string& script) override {
        return Set(l, [script](FakeWindow& w) { w.evals.push_back(script); });
    }
    Status AddInitScript(const std::string& l, const std::string& script) override {
        return Set(l, [script](FakeWindow& w) { w.options.initScripts.push_back(script); });
    }
    Result<bool> IsPageConnected(const std::string& l) override {
        return Get(l, [](FakeWindow&) { return true; });
    }
    Result<SubscriptionId> Subscribe(const std::string& l, framework::WindowEventHandler handler) override {
        if (!Has(l)) return framework::WindowNotFound(l);
        const auto id = m_nextId++;
        m_handlers.emplace(id, std::make_pair(l, std::move(handler)));
        return id;
    }
    void Unsubscribe(SubscriptionId id) override { m_handlers.erase(id); }

private:
    template <class F>
    Status Set(const std::string& label, F change) {
        const auto it = windows.find(label);
        if (it == windows.end()) return framework::WindowNotFound(label);
        change(it->second);
        return {};
    }
    template <class F>
    auto Get(const std::string& label, F read) -> Result<decltype(read(std::declval<FakeWindow&>()))> {
        const auto it = windows.find(label);
        if (it == windows.end()) return framework::WindowNotFound(label);
        return read(it->second);
    }

    std::map<SubscriptionId, std::pair<std::string, framework::WindowEventHandler>> m_handlers;
    SubscriptionId m_nextId = 1;
    int m_nextHandle = 0;
};

}  // namespace pinnacove::testing
