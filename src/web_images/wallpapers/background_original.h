#pragma once
// The kept original of a custom background: the picture exactly as the page sent it, in one
// file "background-original.<jpg|png|webp>" of the local data folder, so that a later run can
// frame it again. The three operations are serialised by one process-wide lock, so a save and
// a clear never interleave into two kept files or none. Validation failures are lower-case
// English beginning "background original" or "unsupported background original".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::web_images {

inline constexpr std::uint64_t kBackgroundOriginalLimit = 12582912;  // 12 MiB, decoded

struct BackgroundOriginalFormat {
    std::string_view mime;
    std::string_view extension;
};

// The accepted types, in the order files are looked for and removed.
inline constexpr BackgroundOriginalFormat kBackgroundOriginalFormats[] = {
    {"image/jpeg", "jpg"},
    {"image/png", "png"},
    {"image/webp", "webp"},
};

// The full path of a name under the local data folder (the folder made when missing), or the
// local data service's error text.
using BackgroundPathResolver = std::function<Result<std::filesystem::path>(std::string_view name)>;

struct BackgroundDataUri {
    std::string_view mime;     // as written: untrimmed, may be empty or carry parameters
    std::string_view payload;  // everything after the first comma
};

Result<BackgroundDataUri> ParseBackgroundDataUri(std::string_view text);
// Trimmed and ASCII lower-cased, then looked up exactly ("image/jpg" is not an alias).
std::optional<std::string_view> BackgroundExtensionForMime(std::string_view mime);

// Replaces the kept picture: the new file is written beside its target and renamed over it,
// and only then are files of the other two types removed, so a failed or interrupted save
// leaves the old picture or the new one, never a part of either.
Status SaveBackgroundOriginal(const BackgroundPathResolver& resolve, std::string_view dataUri);
// The first non-empty kept file (jpg, png, webp) as "data:<mime>;base64,<data>", the type
// taken from the extension; nothing when none is kept.
Result<std::optional<std::string>> LoadBackgroundOriginal(const BackgroundPathResolver& resolve);
Status ClearBackgroundOriginal(const BackgroundPathResolver& resolve);

}  // namespace pinnacove::web_images
