#include "search/everything_sdk/ipc_protocol.h"

#include <cstring>

namespace pinnacove::search::everything_ipc {

namespace {

void PutDword(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Bounds-checked little-endian reading of the engine's list.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Seek(std::size_t position) {
        if (position > m_size) return false;
        m_pos = position;
        return true;
    }
    bool Dword(std::uint32_t& value) {
        if (m_size - m_pos < 4) return false;
        value = static_cast<std::uint32_t>(m_data[m_pos]) | (static_cast<std::uint32_t>(m_data[m_pos + 1]) << 8) |
                (static_cast<std::uint32_t>(m_data[m_pos + 2]) << 16) |
                (static_cast<std::uint32_t>(m_data[m_pos + 3]) << 24);
        m_pos += 4;
        return true;
    }
    bool Skip(std::size_t bytes) {
        if (m_size - m_pos < bytes) return false;
        m_pos += bytes;
        return true;
    }
    // A DWORD length in characters, that many UTF-16 units, then a NUL unit.
    bool Text(std::u16string* text) {
        std::uint32_t length = 0;
        if (!Dword(length)) return false;
        const std::size_t bytes = (static_cast<std::size_t>(length) + 1) * 2;
        if ((m_size - m_pos) / 2 < static_cast<std::size_t>(length) + 1) return false;
        if (text != nullptr) {
            text->resize(length);
            for (std::uint32_t i = 0; i < length; ++i) {
                const std::size_t at = m_pos + static_cast<std::size_t>(i) * 2;
                (*text)[i] = static_cast<char16_t>(m_data[at] | (m_data[at + 1] << 8));
            }
        }
        m_pos += bytes;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

bool ReadItemData(Reader& reader, std::uint32_t flags, ListItem& item) {
    // Fields follow the request flags from the lowest bit up.
    if ((flags & kRequestFileName) && !reader.Text(&item.fileName)) return false;
    if ((flags & kRequestPath) && !reader.Text(&item.path)) return false;
    if ((flags & kRequestFullPathAndFileName) && !reader.Text(&item.fullPath)) return false;
    if ((flags & kRequestExtension) && !reader.Text(nullptr)) return false;
    if ((flags & kRequestSize) && !reader.Skip(8)) return false;
    if ((flags & kRequestDateCreated) && !reader.Skip(8)) return false;
    if ((flags & kRequestDateModified) && !reader.Skip(8)) return false;
    if ((flags & kRequestDateAccessed) && !reader.Skip(8)) return false;
    if ((flags & kRequestAttributes) && !reader.Skip(4)) return false;
    if ((flags & kRequestFileListFileName) && !reader.Text(nullptr)) return false;
    if ((flags & kRequestRunCount) && !reader.Dword(item.runCount)) return false;
    if ((flags & kRequestDateRun) && !reader.Skip(8)) return false;
    if ((flags & kRequestDateRecentlyChanged) && !reader.Skip(8)) return false;
    if ((flags & kRequestHighlightedFileName) && !reader.Text(&item.highlightedFileName)) return false;
    if ((flags & kRequestHighlightedPath) && !reader.Text(&item.highlightedPath)) return false;
    if ((flags & kRequestHighlightedFullPathAndFileName) && !reader.Text(nullptr)) return false;
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeQuery2(const Query2& query) {
    std::vector<std::uint8_t> out;
    out.reserve(kQuery2HeaderSize + (query.search.size() + 1) * 2);
    PutDword(out, query.replyWindow);
    PutDword(out, query.replyCopyDataMessage);
    PutDword(out, query.searchFlags);
    PutDword(out, query.offset);
    PutDword(out, query.maxResults);
    PutDword(out, query.requestFlags);
    PutDword(out, query.sort);
    for (char16_t unit : query.search) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::optional<List2> ParseList2(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) return std::nullopt;
    Reader header(data, size);
    List2 list;
    std::uint32_t count = 0;
    if (!header.Dword(list.totalItems) || !header.Dword(count) || !header.Dword(list.offset) ||
        !header.Dword(list.requestFlags) || !header.Dword(list.sort)) {
        return std::nullopt;
    }
    if ((size - kList2HeaderSize) / kItem2Size < count) return std::nullopt;
    list.items.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t dataOffset = 0;
        if (!header.Dword(list.items[i].flags) || !header.Dword(dataOffset)) return std::nullopt;
        Reader item(data, size);
        if (!item.Seek(dataOffset) || !ReadItemData(item, list.requestFlags, list.items[i])) return std::nullopt;
    }
    return list;
}

std::u16string FullPathOf(const ListItem& item, std::uint32_t requestFlags) {
    if (requestFlags & kRequestFullPathAndFileName) return item.fullPath;
    if (item.path.empty()) return item.fileName;
    std::u16string full = item.path;
    if (full.back() != u'\\') full += u'\\';
    full += item.fileName;
    return full;
}

}  // namespace pinnacove::search::everything_ipc
