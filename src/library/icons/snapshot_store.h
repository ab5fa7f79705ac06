#pragma once
// The icon snapshot files in the local data folder: "icon_library_snapshot.json" (the library)
// and the two older files it is seeded from. Reading repairs display orders, upgrades the
// version and folds legacy per-size picture paths, writing the file back once when anything
// changed. Every write goes through a temporary file beside the target, flushed and renamed.
// Callers hold LibraryFileMutex() around every call (reads may write a repair).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "library/icons/library_context.h"
#include "records/snapshot_records.h"

namespace pinnacove::icons {

using records::IconSnapshot;
using records::SnapshotIconItem;

inline constexpr std::uint32_t kSnapshotVersion = 2;
// Far beyond any real library (a thousand icons take well under a megabyte); a file past it
// is refused rather than read whole.
inline constexpr std::uintmax_t kMaxSnapshotBytes = 64u << 20;

std::string_view SnapshotFileName(IconKind kind);

// Absent only when the file does not exist; a file that exists but cannot be read or parsed
// is an error and is never replaced.
Result<std::optional<IconSnapshot>> ReadIconSnapshot(const LibraryContext& context, IconKind kind);
Status WriteIconSnapshot(const LibraryContext& context, IconKind kind, const IconSnapshot& snapshot);
// The library, created from the two older files (or empty) when its file does not exist.
Result<IconSnapshot> LoadIconLibrary(const LibraryContext& context);

// Deletes a picture named relative to the local data folder; an empty path, a missing file or
// a path that leads outside the folder does nothing.
Status RemoveIconCacheFile(const LibraryContext& context, std::string_view relativePath);

bool IsLegacySizeIconPath(std::string_view path);

// Repairs in memory (display orders, version, legacy paths); returns whether anything changed
// and fills `obsoletePictures` with the legacy paths no longer used.
bool RepairSnapshot(IconSnapshot& snapshot, std::vector<std::string>& obsoletePictures);

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b);
std::uint64_t LargestDisplayOrder(const IconSnapshot& snapshot);

}  // namespace pinnacove::icons
