/*
 * Keeps parsed snapshots by native path and hands one out only when the caller's bytes match those
 * stored with it. The mutex guards the map alone; the snapshots are immutable and shared, so a
 * reader can finish copying while another thread replaces or forgets the entry.
 */
#include "library/icons/snapshot_cache.h"

namespace pinnacove::icons {

std::optional<records::IconSnapshot> SnapshotCache::Find(const std::filesystem::path& file,
                                                         std::string_view contents) const {
    std::shared_ptr<const records::IconSnapshot> snapshot;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(file.native());
        if (found == m_entries.end() || found->second.contents != contents) return std::nullopt;
        snapshot = found->second.snapshot;
    }
    // Copied outside the lock: callers change what they get.
    return *snapshot;
}

void SnapshotCache::Keep(const std::filesystem::path& file, std::string contents, records::IconSnapshot snapshot) {
    auto kept = std::make_shared<const records::IconSnapshot>(std::move(snapshot));
    std::lock_guard lock(m_mutex);
    // A ninth distinct file empties the whole cache; replacing one already kept doesn't. The cost
    // is only a fresh parse.
    if (m_entries.size() >= kMaxFiles && !m_entries.contains(file.native())) m_entries.clear();
    m_entries[file.native()] = Entry{std::move(contents), std::move(kept)};
}

void SnapshotCache::Forget(const std::filesystem::path& file) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(file.native());
}

SnapshotCache& ProcessSnapshotCache() {
    static SnapshotCache cache;
    return cache;
}

}  // namespace pinnacove::icons
