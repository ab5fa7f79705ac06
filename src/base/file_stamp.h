#pragma once
// A regular file's size and last write time, read with one call and without opening the file
// (under Wine an open is a server round trip; a stat is not). Two equal stamps mean "probably
// unchanged": a rewrite of the same size within the clock's resolution keeps the stamp.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace pinnacove {

struct FileStamp {
    std::uint64_t size = 0;
    // In the platform's own units (100 ns on Windows, 1 ns elsewhere); compared, never shown.
    std::int64_t modified = 0;

    bool operator==(const FileStamp&) const = default;
};

// Nothing for a missing path, a folder or any failure.
std::optional<FileStamp> ReadFileStamp(const std::filesystem::path& path);

}  // namespace pinnacove
