#pragma once
// The parsed library snapshot kept between reads. The launcher lists the library on every load
// and after every change, and parsing a large snapshot file costs far more than reading it, so
// a read that finds exactly the bytes it parsed (or wrote) last time takes the kept snapshot
// instead. Keyed by the file's whole contents, not its size and time: an outside edit is seen
// however quickly it follows, and nothing is ever answered from a file that is no longer there.
// Bounded to a few files; any thread.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "records/snapshot_records.h"

namespace pinnacove::icons {

class SnapshotCache {
public:
    static constexpr std::size_t kMaxFiles = 8;

    // A copy of the snapshot kept for `file` when `contents` are the bytes it was kept with.
    std::optional<records::IconSnapshot> Find(const std::filesystem::path& file, std::string_view contents) const;
    void Keep(const std::filesystem::path& file, std::string contents, records::IconSnapshot snapshot);
    void Forget(const std::filesystem::path& file);

private:
    struct Entry {
        std::string contents;
        std::shared_ptr<const records::IconSnapshot> snapshot;
    };

    mutable std::mutex m_mutex;
    std::unordered_map<std::filesystem::path::string_type, Entry> m_entries;
};

// The one the commands share (MakeLibraryContext hands it out).
SnapshotCache& ProcessSnapshotCache();

}  // namespace pinnacove::icons
