/*
 * Maps hot-key ids to handlers and turns the host's notices into pressed and released events.
 * Register parses the text, has the host claim the key under a fresh id and then stores an entry;
 * OnHotKey marks that entry held and reports the press, and OnReleasePoll clears the mark and
 * reports the release. The held marks decide, through UpdateWatch, whether the host polls for
 * releases. Start has to succeed before Register can; the plug-in calls it from Initialize, and
 * Stop at the exit event.
 */
#include "framework/desktop/global_shortcut.h"

#include <cstdio>
#include <vector>

namespace pinnacove::framework {
namespace {

// RegisterHotKey takes application ids from 0x0000 to 0xBFFF; 0 is kept as "none".
constexpr int kLastHotKeyId = 0xBFFF;

}  // namespace

GlobalShortcuts::~GlobalShortcuts() {
    Stop();
}

Status GlobalShortcuts::Start(const HotKeyHostFactory& factory) {
    if (m_host) return {};
    if (!factory) return Err("Failed to start global shortcuts: no hot-key host");
    // The host receives this object as its sink and so must not outlive it, which holding it in
    // m_host ensures.
    auto host = factory(*this);
    if (!host) return Err("Failed to start global shortcuts: " + host.error());
    m_host = std::move(host).value();
    return {};
}

void GlobalShortcuts::Stop() {
    // Entries go while the host still exists, so that it can give up each hot key and end the
    // watch first. As Register refuses to work without a host, entries never exist without one,
    // and Unregister relies on that.
    UnregisterAll();
    m_host.reset();
    m_watching = false;
}

Status GlobalShortcuts::Register(std::string_view text, ShortcutHandler handler) {
    auto shortcut = ParseShortcut(text);
    if (!shortcut) return std::move(shortcut).takeError();
    std::string normalised = ShortcutText(*shortcut);
    const auto fail = [&](const std::string& cause) {
        return Err("Failed to register global shortcut `" + normalised + "`: " + cause);
    };
    if (!m_host) return fail("the global-shortcut plug-in is not running");
    // Parsed shortcuts are compared, not texts, so "ctrl+a" counts as a duplicate of
    // "Control+KeyA".
    for (const auto& [id, entry] : m_entries) {
        if (entry.shortcut == *shortcut) return fail("it is already registered");
    }
    const int id = NextId();
    if (id == 0) return fail("too many shortcuts are registered");
    // The entry is stored only after the host accepts, so a refused hot key leaves nothing behind
    // but a used-up id.
    if (auto registered = m_host->Register(id, *shortcut); !registered) return fail(registered.error());
    m_entries.emplace(
        id, Entry{*shortcut, std::move(normalised), std::make_shared<ShortcutHandler>(std::move(handler)), false});
    return {};
}

Status GlobalShortcuts::Unregister(std::string_view text) {
    auto shortcut = ParseShortcut(text);
    if (!shortcut) return std::move(shortcut).takeError();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.shortcut != *shortcut) continue;
        // Keep the entry when the system still holds the hot key, so that IsRegistered tells
        // the truth and a later Unregister can try again.
        if (auto removed = m_host->Unregister(it->first); !removed) {
            return Err("Failed to unregister global shortcut `" + it->second.text + "`: " + removed.error());
        }
        m_entries.erase(it);
        // The removed entry may have been the last one held; the watch then stops, and its release
        // is not reported.
        UpdateWatch();
        return {};
    }
    return Err("Failed to unregister global shortcut `" + ShortcutText(*shortcut) + "`: it is not registered");
}

bool GlobalShortcuts::IsRegistered(std::string_view text) const {
    const auto shortcut = ParseShortcut(text);
    if (!shortcut) return false;
    for (const auto& [id, entry] : m_entries) {
        if (entry.shortcut == *shortcut) return true;
    }
    return false;
}

void GlobalShortcuts::UnregisterAll() {
    if (m_host) {
        for (const auto& [id, entry] : m_entries) {
            if (auto removed = m_host->Unregister(id); !removed) {
                std::fprintf(stderr, "Warning: Failed to unregister global shortcut `%s`: %s\n", entry.text.c_str(),
                             removed.error().c_str());
            }
        }
    }
    m_entries.clear();
    UpdateWatch();
}

void GlobalShortcuts::OnHotKey(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) return;
    // A second notice while the keys are still held is the keyboard's auto-repeat: Wine
    // ignores MOD_NOREPEAT, so repeats are dropped here rather than trusted to the system.
    if (it->second.held) return;
    it->second.held = true;
    UpdateWatch();
    // The handler may unregister this very shortcut, which destroys the entry; the shared pointer
    // and the copied text outlast that.
    const auto handler = it->second.handler;
    const ShortcutEvent event{it->second.text, ShortcutState::Pressed};
    if (*handler) (*handler)(event);
}

void GlobalShortcuts::OnReleasePoll() {
    if (!m_host) return;
    struct Pending {
        int id;
        std::shared_ptr<ShortcutHandler> handler;
        ShortcutEvent event;
    };
    // Releases are collected before any handler runs, because a handler may add or remove entries
    // and so break a loop over m_entries.
    std::vector<Pending> released;
    for (auto& [id, entry] : m_entries) {
        if (!entry.held || m_host->IsKeyDown(entry.shortcut.key)) continue;
        entry.held = false;
        released.push_back({id, entry.handler, {entry.text, ShortcutState::Released}});
    }
    UpdateWatch();
    for (const auto& pending : released) {
        // An earlier handler of this round may have unregistered this shortcut; it then
        // hears nothing more.
        const auto it = m_entries.find(pending.id);
        // Comparing handlers as well as ids catches an id that was freed and given to a new
        // registration during this round. The pointer held in `pending` keeps the old address from
        // being reused.
        if (it == m_entries.end() || it->second.handler != pending.handler) continue;
        if (*pending.handler) (*pending.handler)(pending.event);
    }
}

// Ids run from 1 to 0xBFFF and continue after the last one tried, so 0xBFFF is followed by 1. Ids
// in use are skipped, and 0 comes back when a full round finds none free.
int GlobalShortcuts::NextId() {
    for (int tries = 0; tries < kLastHotKeyId; ++tries) {
        m_lastId = m_lastId >= kLastHotKeyId ? 1 : m_lastId + 1;
        if (!m_entries.contains(m_lastId)) return m_lastId;
    }
    return 0;
}

// Calls the host only when the answer changes: a second held shortcut does not start the watch
// again, and the watch ends once none is held.
void GlobalShortcuts::UpdateWatch() {
    bool anyHeld = false;
    for (const auto& [id, entry] : m_entries) anyHeld = anyHeld || entry.held;
    if (anyHeld == m_watching || !m_host) return;
    m_watching = anyHeld;
    m_host->WatchReleases(anyHeld);
}

GlobalShortcutPlugin::GlobalShortcutPlugin(HotKeyHostFactory factory) : m_factory(std::move(factory)) {
    if (m_factory) return;
#ifdef _WIN32
    m_factory = &CreateWin32HotKeyHost;
#else
    m_factory = [](HotKeySink&) -> Result<std::unique_ptr<HotKeyHost>> {
        return Err("this system has no global hot keys");
    };
#endif
}

Status GlobalShortcutPlugin::Initialize(const AppHandle&) {
    return m_shortcuts->Start(m_factory);
}

void GlobalShortcutPlugin::OnRunEvent(const AppHandle&, const RunEvent& event) {
    if (event.kind == RunEventKind::Exit) m_shortcuts->Stop();
}

}  // namespace pinnacove::framework
