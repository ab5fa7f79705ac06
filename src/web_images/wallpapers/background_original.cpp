/*
 * Stores, reads back and deletes a picture that travels as a base64 data URI, with the file
 * extension as the only record of its type. A save parses, maps the type, decodes and checks the
 * size before it takes the lock, so bad input touches no file. Under the lock it replaces the
 * target and then tidies up. Paths come from the caller's resolver, which is called while the lock
 * is held.
 */
#include "web_images/wallpapers/background_original.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/paths.h"
#include "base/random.h"
#include "base/unicode.h"
#include "library/image_data/base64.h"

namespace pinnacove::web_images {
namespace fs = std::filesystem;
namespace {

// The mutex is not recursive, so none of the three operations may call another while holding it.
std::mutex& BackgroundLock() {
    static std::mutex lock;
    return lock;
}

Result<fs::path> PathFor(const BackgroundPathResolver& resolve, std::string_view extension) {
    return resolve("background-original." + std::string(extension));
}

std::string_view TrimAsciiWhiteSpace(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A fresh name beside `target` for the new picture before it replaces the old one. A leftover
// of a killed save is never read: only the three exact names are.
fs::path TemporaryBeside(const fs::path& target) {
    // Advanced only when RandomHex gives nothing; the name is then, for example,
    // "background-original.png.tmp-0". Staying in the target's folder keeps the later rename
    // within one directory.
    static std::atomic<unsigned> counter{0};
    auto suffix = RandomHex(6);
    const std::string tag = suffix ? *suffix : std::to_string(counter.fetch_add(1));
    return target.parent_path() / PathFromUtf8(PathToUtf8(target.filename()) + ".tmp-" + tag);
}

// Removes what saves killed half-way left behind; a failure only leaves them for next time.
void RemoveLeftovers(const fs::path& folder) {
    // The error-code overloads keep this from throwing on file system errors: a folder that cannot
    // be opened, or a failed step, ends the loop.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = PathToUtf8(it->path().filename());
        // The prefix spares unrelated files of the folder and ".tmp-" spares the kept pictures.
        // Call this only under the lock, since the temporary file of a save in progress would
        // match as well.
        if (name.starts_with("background-original.") && name.find(".tmp-") != std::string::npos) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// The whole file, or nothing when it cannot be read (missing, a folder, a read error).
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    // istream::read turns a failed system read into badbit instead of an exception.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // A short last read sets the stream's fail state but still delivers bytes, so they are
        // appended before the state is tested. A file of 70000 bytes arrives as 65536 and then
        // 4464.
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    // Reaching the end does not set badbit, so this catches only real read errors and keeps a
    // partial picture from being returned.
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

// Both views point into `text` and are valid only as long as it is. "data:image/png;base64,AAAA"
// gives the type "image/png" and the payload "AAAA". The prefix and the marker are matched
// case-sensitively.
Result<BackgroundDataUri> ParseBackgroundDataUri(std::string_view text) {
    constexpr std::string_view kPrefix = "data:";
    constexpr std::string_view kMarker = ";base64";
    if (!text.starts_with(kPrefix)) return Err("background original data URI must start with 'data:'");
    const std::size_t comma = text.find(',', kPrefix.size());
    if (comma == std::string_view::npos) return Err("background original data URI must contain a payload separator");
    const std::string_view header = text.substr(kPrefix.size(), comma - kPrefix.size());
    // The marker has to end the header: "image/png;base64;x" is refused.
    if (!header.ends_with(kMarker)) return Err("background original data URI must use base64 encoding");
    return BackgroundDataUri{header.substr(0, header.size() - kMarker.size()), text.substr(comma + 1)};
}

std::optional<std::string_view> BackgroundExtensionForMime(std::string_view mime) {
    // Parameters are not cut off: " IMAGE/PNG " finds "png", but "image/png;q=1" matches no entry.
    const std::string wanted = unicode::ToLowerAscii(TrimAsciiWhiteSpace(mime));
    for (const BackgroundOriginalFormat& format : kBackgroundOriginalFormats) {
        if (format.mime == wanted) return format.extension;
    }
    return std::nullopt;
}

Status SaveBackgroundOriginal(const BackgroundPathResolver& resolve, std::string_view dataUri) {
    auto parsed = ParseBackgroundDataUri(dataUri);
    if (!parsed) return Err(parsed.error());
    const auto extension = BackgroundExtensionForMime(parsed->mime);
    if (!extension) return Err("unsupported background original mime type: " + std::string(parsed->mime));
    auto bytes = icons::image_data::DecodeBase64Strict(parsed->payload);
    if (!bytes) return Err("Failed to decode background original data: " + bytes.error());
    // Counts decoded bytes, not the longer base64 text; exactly 12582912 bytes still pass.
    if (bytes->size() > kBackgroundOriginalLimit) return Err("background original exceeds the 12 MB limit");

    std::lock_guard lock(BackgroundLock());
    auto target = PathFor(resolve, *extension);
    if (!target) return Err(target.error());
    const std::string_view contents(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Returning here, ahead of the removal loop, keeps an old picture of another type when the
    // write fails.
    if (auto failure = ReplaceFileContents(*target, TemporaryBeside(*target), contents))
        return Err("Failed to write background original " + PathToUtf8(*target) + ": " + failure->cause);
    // The new picture is whole on disk; what other types are left can go now. A file that
    // stays is harmless to the next save, which removes it again.
    for (const BackgroundOriginalFormat& format : kBackgroundOriginalFormats) {
        if (format.extension == *extension) continue;
        auto other = PathFor(resolve, format.extension);
        if (!other) continue;
        std::error_code ignored;
        fs::remove(*other, ignored);
    }
    RemoveLeftovers(target->parent_path());
    return {};
}

Result<std::optional<std::string>> LoadBackgroundOriginal(const BackgroundPathResolver& resolve) {
    std::lock_guard lock(BackgroundLock());
    for (const BackgroundOriginalFormat& format : kBackgroundOriginalFormats) {
        auto path = PathFor(resolve, format.extension);
        if (!path) return Err(path.error());
        const auto bytes = ReadWhole(*path);
        // An unreadable or empty file counts as absent and the search goes on with the next type,
        // whereas a resolver failure above ends the load with an error.
        if (!bytes || bytes->empty()) continue;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
        return std::optional<std::string>("data:" + std::string(format.mime) + ";base64," +
                                          icons::image_data::EncodeBase64({data, bytes->size()}));
    }
    return std::optional<std::string>();
}

// Stops at the first failure, so types later in the table may then still be on disk. Calling it
// again is harmless, because absent files are skipped.
Status ClearBackgroundOriginal(const BackgroundPathResolver& resolve) {
    std::lock_guard lock(BackgroundLock());
    for (const BackgroundOriginalFormat& format : kBackgroundOriginalFormats) {
        auto path = PathFor(resolve, format.extension);
        if (!path) return Err(path.error());
        std::error_code error;
        const bool exists = fs::exists(*path, error);
        if (error) return Err("Failed to remove background original " + PathToUtf8(*path) + ": " + OsErrorText(error));
        if (!exists) continue;
        // remove() also returns false, without an error, when the file vanished after the exists()
        // test; that counts as cleared.
        if (!fs::remove(*path, error) && error)
            return Err("Failed to remove background original " + PathToUtf8(*path) + ": " + OsErrorText(error));
    }
    return {};
}

}  // namespace pinnacove::web_images
