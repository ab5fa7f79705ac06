#pragma once
// The few file operations the icon library performs, behind one narrow interface so that tests
// can make any of them fail and check that nothing is left half done. SystemFileLayer() is the
// real one; it is stateless and safe on any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::icons {

class FileLayer {
public:
    virtual ~FileLayer() = default;

    // Nothing when the file does not exist; an error when it exists but cannot be read or is
    // larger than `maxBytes` (never read whole past that).
    virtual Result<std::optional<std::string>> ReadFile(const std::filesystem::path& path, std::uintmax_t maxBytes) = 0;

    // Writes `contents` to `temporary` (which must not exist yet), flushes it to the disk and
    // renames it over `target`. On any failure the temporary file is removed and `target` is
    // left as it was. Errors are worded "Failed to <step> temporary icon snapshot: <cause>" or
    // "Failed to replace icon snapshot: <cause>" by the caller's `what`.
    virtual Status ReplaceContents(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                   std::string_view contents) = 0;

    virtual Status RemoveFile(const std::filesystem::path& path) = 0;
    virtual Status CopyTo(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual Status CreateDirectories(const std::filesystem::path& path) = 0;
};

FileLayer& SystemFileLayer();

// A random version-4 UUID in lower-case hyphenated form (36 characters).
Result<std::string> NewUuidV4();

}  // namespace pinnacove::icons
