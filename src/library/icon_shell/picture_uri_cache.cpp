#include "library/icon_shell/picture_uri_cache.h"

namespace pinnacove::icons {

std::string PictureUriCache::Get(const std::filesystem::path& path, const Reader& read) {
    // The stamp is taken before the read: a file rewritten in between is kept under the older
    // stamp and so read again next time, never the reverse.
    const auto stamp = ReadFileStamp(path);
    if (!stamp) {
        Forget(path);
        return {};
    }
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(path.native());
        if (found != m_entries.end() && found->second.stamp == *stamp) return found->second.uri;
    }
    auto uri = read(path);
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(path.native());
    if (found != m_entries.end()) {
        m_bytes -= found->second.uri.size();
        m_entries.erase(found);
    }
    if (!uri) return {};
    if (m_bytes + uri->size() > m_maxBytes) {
        m_entries.clear();
        m_bytes = 0;
    }
    if (uri->size() <= m_maxBytes) {
        m_bytes += uri->size();
        m_entries.emplace(path.native(), Entry{*stamp, *uri});
    }
    return std::move(*uri);
}

void PictureUriCache::Forget(const std::filesystem::path& path) {
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(path.native());
    if (found == m_entries.end()) return;
    m_bytes -= found->second.uri.size();
    m_entries.erase(found);
}

std::size_t PictureUriCache::CachedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

}  // namespace pinnacove::icons
