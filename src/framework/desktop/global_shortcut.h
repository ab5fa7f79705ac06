#pragma once
// System-wide shortcuts: the "global-shortcut" plug-in and the service behind it. The service
// keeps which shortcut texts are registered and turns the system's hot-key notices into
// pressed/released events; the system side sits behind HotKeyHost so the bookkeeping is
// tested without a keyboard (Windows: global_shortcut_win32.cpp).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/desktop/shortcut.h"
#include "framework/plugin.h"

namespace pinnacove::framework {

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
    std::string shortcut;  // normalised text, as registered
    ShortcutState state;
};

using ShortcutHandler = std::function<void(const ShortcutEvent&)>;

// What the system side tells the service: a registered hot key went down, or a tick of the
// release watch came. Implemented by GlobalShortcuts; owns nothing; called on the main
// thread only.
class HotKeySink {
public:
    virtual ~HotKeySink() = default;
    virtual void OnHotKey(int id) = 0;
    // A tick of the release watch (see HotKeyHost::WatchReleases).
    virtual void OnReleasePoll() = 0;
};

// The operating system's hot keys, as the service needs them: registration by id, the live
// key state and a repeating release watch. An implementation owns the system resources behind
// them (on Windows a window and its timer). Main thread only.
class HotKeyHost {
public:
    virtual ~HotKeyHost() = default;
    virtual Status Register(int id, const Shortcut& shortcut) = 0;
    virtual Status Unregister(int id) = 0;
    // Whether `key` is held down right now, whichever window has the focus.
    virtual bool IsKeyDown(KeyCode key) const = 0;
    // While on, the host calls OnReleasePoll every few milliseconds.
    virtual void WatchReleases(bool on) = 0;
};

using HotKeyHostFactory = std::function<Result<std::unique_ptr<HotKeyHost>>(HotKeySink&)>;

#ifdef _WIN32
// RegisterHotKey on a message-only window of the calling (main) thread.
Result<std::unique_ptr<HotKeyHost>> CreateWin32HotKeyHost(HotKeySink& sink);
// The Windows virtual-key code of `key`, or 0 when Windows has none (MediaPause).
unsigned VirtualKeyOf(KeyCode key);
#endif

// Owns the registered shortcuts (text, handler, whether the keys are held) and the host.
// The system reports only key-downs, so after a press the service watches the main key and
// reports the release when it goes up. Main thread only; handlers run there and may
// register or unregister shortcuts themselves.
class GlobalShortcuts final : public HotKeySink {
public:
    GlobalShortcuts() = default;
    ~GlobalShortcuts() override;
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    Status Start(const HotKeyHostFactory& factory);
    // Unregisters everything and drops the host and the handlers.
    void Stop();

    Status Register(std::string_view text, ShortcutHandler handler);
    Status Unregister(std::string_view text);
    bool IsRegistered(std::string_view text) const;
    void UnregisterAll();

    void OnHotKey(int id) override;
    void OnReleasePoll() override;

private:
    struct Entry {
        Shortcut shortcut;
        std::string text;
        std::shared_ptr<ShortcutHandler> handler;
        bool held = false;
    };

    int NextId();
    void UpdateWatch();

    std::unique_ptr<HotKeyHost> m_host;
    std::map<int, Entry> m_entries;  // by hot-key id
    int m_lastId = 0;
    bool m_watching = false;
};

// The "global-shortcut" plug-in: starts the service in Initialize with no shortcut and stops
// it at the exit event, which also drops the handlers (and what they hold of the app). Pages
// get no commands from it; the program reaches it through Shortcuts(). Main thread.
class GlobalShortcutPlugin final : public Plugin {
public:
    // Without a factory: the Windows host, or on other systems an Initialize error.
    explicit GlobalShortcutPlugin(HotKeyHostFactory factory = {});

    std::string_view Name() const override { return "global-shortcut"; }
    Status Initialize(const AppHandle&) override;
    void OnRunEvent(const AppHandle&, const RunEvent& event) override;

    const std::shared_ptr<GlobalShortcuts>& Shortcuts() const { return m_shortcuts; }

private:
    HotKeyHostFactory m_factory;
    std::shared_ptr<GlobalShortcuts> m_shortcuts = std::make_shared<GlobalShortcuts>();
};

}  // namespace pinnacove::framework
