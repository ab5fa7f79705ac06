#include "framework/plugins/store.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "base/atomic_file.h"
#include "base/paths.h"
#include "framework/json_text.h"
#include "framework/warning.h"

namespace pinnacove::framework {
namespace fs = std::filesystem;
using nlohmann::json;

namespace detail {

struct StoreShared {
    std::weak_ptr<Scheduler> scheduler;
    WallClock clock;
    std::mutex listenerMutex;
    StoreChangeListener listener;
};

}  // namespace detail

namespace {

struct FileRead {
    enum class Kind { Missing, Read, Failed } kind = Kind::Missing;
    json values = json::object();
    std::string error;
};

FileRead ReadStoreFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return {};
    if (error) return {FileRead::Kind::Failed, {}, ErrorText(error)};
    if (fs::is_directory(status)) return {FileRead::Kind::Failed, {}, "the path is a folder"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {FileRead::Kind::Failed, {}, "the file cannot be opened"};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return {FileRead::Kind::Failed, {}, "the file cannot be read"};
    const std::string text = buffer.str();
    // An empty file holds nothing that a save could lose.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {FileRead::Kind::Read, json::object(), {}};
    // Values copy, compare and write recursively: a file nested deeper than a page could
    // ever have stored counts as unreadable, like any other corrupt file.
    JsonText read = ReadJsonText(text);
    if (!read.error.empty()) return {FileRead::Kind::Failed, {}, read.error};
    json parsed = std::move(read.value);
    if (!parsed.is_object()) {
        return {
            FileRead::Kind::Failed, {}, std::string("the file holds a JSON ") + parsed.type_name() + ", not an object"};
    }
    return {FileRead::Kind::Read, std::move(parsed), {}};
}

}  // namespace

Result<std::string> NormalizeStoreName(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.find('\0') != std::string::npos || text.find(':') != std::string::npos) {
        return Err("the name may not contain `:` or NUL");
    }
    if (!text.empty() && text.front() == '/') return Err("the name must be relative to the data folder");
    std::string normalized;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string part = text.substr(start, end - start);
        if (part == "..") return Err("the name may not leave the data folder");
        if (!part.empty() && part != ".") {
            if (!normalized.empty()) normalized.push_back('/');
            normalized += part;
        }
        start = end + 1;
    }
    if (normalized.empty()) return Err("the name is empty");
    if (!text.empty() && text.back() == '/') return Err("the name is a folder");
    return normalized;
}

Store::Store(std::uint64_t id, std::string name, fs::path file, StoreOptions options,
             std::shared_ptr<detail::StoreShared> shared)
    : m_id(id),
      m_name(std::move(name)),
      m_file(std::move(file)),
      m_options(std::move(options)),
      m_shared(std::move(shared)) {}

json Store::WithDefaults(const json& fileValues) const {
    json values = m_options.defaults.is_object() ? m_options.defaults : json::object();
    for (const auto& [key, value] : fileValues.items()) values[key] = value;
    return values;
}

void Store::LoadLocked() {
    if (m_loaded) return;
    m_loaded = true;
    FileRead read = ReadStoreFile(m_file);
    if (read.kind == FileRead::Kind::Failed) {
        m_keepAside = true;
        Warn("read store `" + m_name + "`",
             read.error + " (it counts as empty; the file is moved aside before the store is next saved)");
    }
    m_values = WithDefaults(read.values);
}

void Store::Load() {
    std::lock_guard lock(m_mutex);
    LoadLocked();
}

void Store::Changed(Pending& pending, const std::string& key) {
    ++m_generation;
    const auto it = m_values.find(key);
    const bool exists = it != m_values.end();
    pending.changes.push_back({m_id, m_name, key, exists ? *it : json(), exists});
    if (!m_options.autoSave) return;
    // Only the last of a burst of changes leads to a write.
    auto scheduler = m_shared->scheduler.lock();
    if (!scheduler) return;
    if (m_pendingSave) scheduler->Cancel(*m_pendingSave);
    m_pendingSave = scheduler->After(*m_options.autoSave, [weak = weak_from_this()] {
        if (auto store = weak.lock()) store->SaveFromTimer();
    });
}

void Store::ReplaceAll(Pending& pending, json next) {
    const json previous = std::exchange(m_values, std::move(next));
    std::set<std::string> changed;
    for (const auto& [key, value] : previous.items()) {
        const auto now = m_values.find(key);
        if (now == m_values.end() || *now != value) changed.insert(key);
    }
    for (const auto& [key, value] : m_values.items()) {
        if (!previous.contains(key)) changed.insert(key);
    }
    for (const auto& key : changed) Changed(pending, key);
}

void Store::Notify(Pending& pending) {
    if (pending.changes.empty()) return;
    StoreChangeListener listener;
    {
        std::lock_guard lock(m_shared->listenerMutex);
        listener = m_shared->listener;
    }
    if (!listener) return;
    for (const auto& change : pending.changes) listener(change);
}

std::optional<json> Store::Get(const std::string& key) {
    std::lock_guard lock(m_mutex);
    LoadLocked();
    const auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return *it;
}

void Store::Set(const std::string& key, json value) {
    Pending pending;
    {
        std::lock_guard lock(m_mutex);
        LoadLocked();
        const auto it = m_values.find(key);
        if (it != m_values.end() && *it == value) return;
        m_values[key] = std::move(value);
        Changed(pending, key);
    }
    Notify(pending);
}

bool Store::Has(const std::string& key) {
    std::lock_guard lock(m_mutex);
    LoadLocked();
    return m_values.contains(key);
}

bool Store::Delete(const std::string& key) {
    Pending pending;
    {
        std::lock_guard lock(m_mutex);
        LoadLocked();
        if (m_values.erase(key) == 0) return false;
        Changed(pending, key);
    }
    Notify(pending);
    return true;
}

void Store::Clear() {
    Pending pending;
    {
        std::lock_guard lock(m_mutex);
        LoadLocked();
        ReplaceAll(pending, json::object());
    }
    Notify(pending);
}

void Store::Reset() {
    Pending pending;
    {
        std::lock_guard lock(m_mutex);
        LoadLocked();
        ReplaceAll(pending, WithDefaults(json::object()));
    }
    Notify(pending);
}

std::vector<std::string> Store::Keys() {
    std::lock_guard lock(m_mutex);
    LoadLocked();
    std::vector<std::string> keys;
    for (const auto& [key, value] : m_values.items()) keys.push_back(key);
    return keys;
}

std::vector<json> Store::Values() {
    std::lock_guard lock(m_mutex);
    LoadLocked();
    return std::vector<json>(m_values.begin(), m_values.end());
}

std::vector<std::pair<std::string, json>> Store::Entries() {
    std::lock_guard lock(m_mutex);
    LoadLocked();
    std::vector<std::pair<std::string, json>> entries;
    for (const auto& [key, value] : m_values.items()) entries.emplace_back(key, value);
    return entries;
}

std::size_t Store::Length() {
    std::lock_guard lock(m_mutex);
    LoadLocked();
    return m_values.size();
}

json Store::Snapshot() {
    std::lock_guard lock(m_mutex);
    LoadLocked();
    return m_values;
}

bool Store::HasUnsavedChanges() {
    std::lock_guard lock(m_mutex);
    return m_generation != m_savedGeneration;
}

Status Store::Reload() {
    std::lock_guard saveLock(m_saveMutex);
    FileRead read = ReadStoreFile(m_file);
    Pending pending;
    {
        std::lock_guard lock(m_mutex);
        if (read.kind != FileRead::Kind::Read) {
            if (!m_loaded) m_values = WithDefaults(json::object());
            m_loaded = true;
            if (read.kind == FileRead::Kind::Missing) {
                return Err("Failed to reload store `" + m_name + "`: the file `" + PathToUtf8(m_file) +
                           "` does not exist (os error 2)");
            }
            m_keepAside = true;
            return Err("Failed to reload store `" + m_name + "`: " + read.error);
        }
        m_loaded = true;
        m_keepAside = false;
        ReplaceAll(pending, WithDefaults(read.values));
        // The values are the file's now: nothing is left to save.
        m_savedGeneration = m_generation;
        if (m_pendingSave) {
            if (auto scheduler = m_shared->scheduler.lock()) scheduler->Cancel(*m_pendingSave);
            m_pendingSave.reset();
        }
    }
    Notify(pending);
    return {};
}

Status Store::MoveCorruptAside() {
    std::error_code error;
    if (!fs::exists(m_file, error)) return {};
    const std::string base =
        PathToUtf8(m_file.filename()) + ".corrupt-" + FormatLocalTime(m_shared->clock(), "%Y%m%d-%H%M%S");
    fs::path aside = m_file.parent_path() / PathFromUtf8(base);
    for (unsigned counter = 1; fs::exists(aside, error) && counter < 1000; ++counter) {
        aside = m_file.parent_path() / PathFromUtf8(base + "-" + std::to_string(counter));
    }
    fs::rename(m_file, aside, error);
    if (error) {
        return Err("the unreadable file cannot be moved aside to `" + PathToUtf8(aside) + "`: " + ErrorText(error));
    }
    Warn("keep store `" + m_name + "` in place",
         "it could not be read, so it was moved to `" + PathToUtf8(aside) + "`");
    return {};
}

Status Store::Save() {
    std::lock_guard saveLock(m_saveMutex);
    json snapshot;
    std::uint64_t generation = 0;
    bool keepAside = false;
    {
        std::lock_guard lock(m_mutex);
        LoadLocked();
        snapshot = m_values;
        generation = m_generation;
        keepAside = m_keepAside;
    }
    const auto failed = [this](const std::string& cause) {
        return Err("Failed to save store `" + m_name + "`: " + cause);
    };
    std::string text;
    try {
        // Invalid UTF-8 from a back-end caller must not make the store unsaveable.
        text = snapshot.dump(2, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    text.push_back('\n');
    if (keepAside) {
        if (auto moved = MoveCorruptAside(); !moved) return failed(moved.error());
        std::lock_guard lock(m_mutex);
        m_keepAside = false;
    }
    if (auto written = WriteFileAtomically(m_file, text); !written) return failed(written.error());
    std::lock_guard lock(m_mutex);
    m_savedGeneration = std::max(m_savedGeneration, generation);
    return {};
}

void Store::SaveFromTimer() {
    if (!HasUnsavedChanges()) return;
    WarnIfFailed(Save());
}

StoreCollection::StoreCollection(StoreCollectionOptions options)
    : m_folder(std::move(options.folder)), m_shared(std::make_shared<detail::StoreShared>()) {
    m_scheduler = options.scheduler ? std::move(options.scheduler) : std::make_shared<TimerThread>();
    m_shared->scheduler = m_scheduler;
    m_shared->clock = options.clock ? std::move(options.clock) : SystemWallClock();
}

StoreCollection::~StoreCollection() {
    // Stop the timer first so that no automatic save runs while the flush below does.
    m_scheduler.reset();
    WarnIfFailed(SaveAll());
}

void StoreCollection::BindFolder(const fs::path& folder) {
    std::lock_guard lock(m_mutex);
    if (m_folder.empty()) m_folder = folder;
}

std::optional<fs::path> StoreCollection::Folder() const {
    std::lock_guard lock(m_mutex);
    if (m_folder.empty()) return std::nullopt;
    return m_folder;
}

void StoreCollection::SetChangeListener(StoreChangeListener listener) {
    std::lock_guard lock(m_shared->listenerMutex);
    m_shared->listener = std::move(listener);
}

Result<std::shared_ptr<Store>> StoreCollection::Open(std::string_view name, const StoreOptions& options) {
    auto normalized = NormalizeStoreName(name);
    if (!normalized) return Err("Failed to open store `" + std::string(name) + "`: " + normalized.error());
    std::lock_guard lock(m_mutex);
    if (const auto it = m_stores.find(*normalized); it != m_stores.end()) return it->second;
    if (m_folder.empty()) return Err("Failed to open store `" + *normalized + "`: the data folder is not known");
    auto store =
        std::make_shared<Store>(m_nextId++, *normalized, m_folder / PathFromUtf8(*normalized), options, m_shared);
    m_stores.emplace(*normalized, store);
    return store;
}

std::shared_ptr<Store> StoreCollection::Find(std::string_view name) const {
    auto normalized = NormalizeStoreName(name);
    if (!normalized) return nullptr;
    std::lock_guard lock(m_mutex);
    const auto it = m_stores.find(*normalized);
    return it == m_stores.end() ? nullptr : it->second;
}

std::shared_ptr<Store> StoreCollection::FindById(std::uint64_t id) const {
    std::lock_guard lock(m_mutex);
    for (const auto& [name, store] : m_stores) {
        if (store->Id() == id) return store;
    }
    return nullptr;
}

Status StoreCollection::SaveAll() {
    std::vector<std::shared_ptr<Store>> stores;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [name, store] : m_stores) stores.push_back(store);
    }
    std::string failures;
    for (const auto& store : stores) {
        if (!store->AutoSaves() || !store->HasUnsavedChanges()) continue;
        if (auto saved = store->Save(); !saved) failures += (failures.empty() ? "" : "; ") + saved.error();
    }
    if (!failures.empty()) return Err(failures);
    return {};
}

}  // namespace pinnacove::framework
