#pragma once
// The data URIs of cached icon pictures, kept between icon lists: the launcher lists every
// picture on each load and after each import, and reading and encoding them all again is most
// of that answer's cost. An entry is used only while its file's size and write time are what
// they were when it was read, and the icon files forget a path whenever they write it, so a
// list never shows an old picture. Bounded: past its byte budget it starts afresh. Any thread.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/file_stamp.h"

namespace pinnacove::icons {

class PictureUriCache {
public:
    // About 20,000 typical icons; a list that large is that size in the answer anyway.
    static constexpr std::size_t kDefaultMaxBytes = 256u * 1024 * 1024;

    explicit PictureUriCache(std::size_t maxBytes = kDefaultMaxBytes) : m_maxBytes(maxBytes) {}

    using Reader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    // The file's data URI, from the cache while the file is unchanged, else from `read`
    // (whose answer is kept). The empty text when the file is gone or `read` has none.
    std::string Get(const std::filesystem::path& path, const Reader& read);
    void Forget(const std::filesystem::path& path);

    std::size_t CachedBytes() const;

private:
    struct Entry {
        FileStamp stamp;
        std::string uri;
    };

    const std::size_t m_maxBytes;
    mutable std::mutex m_mutex;
    std::unordered_map<std::filesystem::path::string_type, Entry> m_entries;
    std::size_t m_bytes = 0;
};

}  // namespace pinnacove::icons
