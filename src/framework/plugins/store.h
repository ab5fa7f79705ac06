#pragma once
// JSON key/value store files under the application's local data folder ("settings.json",
// "customNames.json", ...). One in-memory Store per file serves every page and the back end;
// the file is read on first use, written back shortly after each change and flushed at exit.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "framework/plugins/local_time.h"
#include "framework/plugins/scheduler.h"

namespace pinnacove::framework {

inline constexpr std::chrono::milliseconds kDefaultAutoSaveDelay{100};

// One key's new state after a change of a store.
struct StoreChange {
    std::uint64_t storeId = 0;
    std::string path;  // the store's name, "settings.json"
    std::string key;
    nlohmann::json value;  // null when the key no longer exists
    bool exists = false;
};
using StoreChangeListener = std::function<void(const StoreChange&)>;

struct StoreOptions {
    // Values a fresh or reset store starts with; the file's own entries override them.
    nlohmann::json defaults = nlohmann::json::object();
    // Delay of the automatic save after the last change; nothing: saved only by Save.
    std::optional<std::chrono::milliseconds> autoSave = kDefaultAutoSaveDelay;
};

namespace detail {
struct StoreShared;
}

// The values of one store file. Owns the in-memory object (members ordered by key) and the
// pending automatic save. Any thread may use it: one mutex guards the values, a second one
// orders the writes of the file so that an older snapshot never lands after a newer one.
// An unreadable or corrupt file counts as empty (with a warning) and is moved aside as
// "<name>.corrupt-YYYYMMDD-HHMMSS" before anything overwrites it.
class Store : public std::enable_shared_from_this<Store> {
public:
    Store(std::uint64_t id, std::string name, std::filesystem::path file, StoreOptions options,
          std::shared_ptr<detail::StoreShared> shared);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::uint64_t Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    const std::filesystem::path& File() const { return m_file; }
    bool AutoSaves() const { return m_options.autoSave.has_value(); }

    // Reads the file unless that has happened already.
    void Load();
    std::optional<nlohmann::json> Get(const std::string& key);
    void Set(const std::string& key, nlohmann::json value);
    bool Has(const std::string& key);
    // Whether the key existed.
    bool Delete(const std::string& key);
    // Removes every key.
    void Clear();
    // Back to the defaults the store was opened with.
    void Reset();
    std::vector<std::string> Keys();
    std::vector<nlohmann::json> Values();
    std::vector<std::pair<std::string, nlohmann::json>> Entries();
    std::size_t Length();
    // The whole object.
    nlohmann::json Snapshot();

    // Replaces the values with the file's (unsaved changes are dropped). A missing file
    // fails with a text that names "os error 2"; the values stay as they were.
    Status Reload();
    // Writes the values now, atomically.
    Status Save();
    bool HasUnsavedChanges();

private:
    struct Pending {
        std::vector<StoreChange> changes;
    };
    void LoadLocked();
    nlohmann::json WithDefaults(const nlohmann::json& fileValues) const;
    // Records one mutation: bumps the generation, restarts the save delay, collects events.
    void Changed(Pending& pending, const std::string& key);
    void ReplaceAll(Pending& pending, nlohmann::json next);
    void Notify(Pending& pending);
    void SaveFromTimer();
    Status MoveCorruptAside();

    const std::uint64_t m_id;
    const std::string m_name;
    const std::filesystem::path m_file;
    const StoreOptions m_options;
    const std::shared_ptr<detail::StoreShared> m_shared;

    std::mutex m_saveMutex;  // taken before m_mutex, never after it
    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_keepAside = false;  // the file on disk could not be read
    nlohmann::json m_values = nlohmann::json::object();
    std::uint64_t m_generation = 0;
    std::uint64_t m_savedGeneration = 0;
    std::optional<Scheduler::TaskId> m_pendingSave;
};

struct StoreCollectionOptions {
    // Folder the store names are relative to; empty until BindFolder (the plug-in binds the
    // local data folder at initialisation).
    std::filesystem::path folder;
    // Runs the automatic saves; a TimerThread of the collection's own when empty.
    std::shared_ptr<Scheduler> scheduler;
    // Names the aside copies of corrupt files; the system clock when empty.
    WallClock clock;
};

// Hands out one Store per file name, so that every page and the back end share its values.
// Owns the stores and, unless one is injected, the timer thread of their automatic saves.
// Any thread may use it. The destructor stops the timer and saves what is unsaved.
class StoreCollection {
public:
    explicit StoreCollection(StoreCollectionOptions options = {});
    ~StoreCollection();
    StoreCollection(const StoreCollection&) = delete;
    StoreCollection& operator=(const StoreCollection&) = delete;

    // Sets the folder when none is set yet; later calls change nothing.
    void BindFolder(const std::filesystem::path& folder);
    std::optional<std::filesystem::path> Folder() const;
    // Hears every change of every store, on the thread that made it.
    void SetChangeListener(StoreChangeListener listener);

    // The store of `name` (a relative path such as "settings.json"; no "..", no root),
    // created on first use with `options`; later calls return the same store and ignore
    // their options. The file is not read yet.
    Result<std::shared_ptr<Store>> Open(std::string_view name, const StoreOptions& options = {});
    std::shared_ptr<Store> Find(std::string_view name) const;
    std::shared_ptr<Store> FindById(std::uint64_t id) const;
    // Saves every automatically saved store with unsaved changes (the flush at exit).
    Status SaveAll();

private:
    mutable std::mutex m_mutex;
    std::filesystem::path m_folder;
    std::map<std::string, std::shared_ptr<Store>> m_stores;
    std::uint64_t m_nextId = 1;
    std::shared_ptr<detail::StoreShared> m_shared;
    std::shared_ptr<Scheduler> m_scheduler;  // released first on destruction
};

// The canonical form of a store name ("./a\\b.json" -> "a/b.json"), or why it is refused.
Result<std::string> NormalizeStoreName(std::string_view name);

}  // namespace pinnacove::framework
