#include "ai/sse_frames.h"

#include <cstdint>
#include <cstring>

#include "base/unicode.h"
#include "framework/json_text.h"

namespace pinnacove::ai {

void SseFrameCutter::Append(std::string_view bytes) {
    // Drop what was cut already before the buffer grows, so that cutting many small frames
    // out of one large chunk never moves the rest more than once.
    if (m_start > 0 && m_start * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_start);
        m_scan -= m_start;
        m_start = 0;
    }
    m_buffer.append(bytes);
}

SseFrameCutter::Status SseFrameCutter::Next(std::string& frame) {
    const char* data = m_buffer.data();
    const std::size_t size = m_buffer.size();
    std::size_t at = m_scan < m_start ? m_start : m_scan;
    while (at < size) {
        const void* found = std::memchr(data + at, '\n', size - at);
        if (!found) {
            at = size;
            break;
        }
        const std::size_t j = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        // Scanning line feeds in order finds the earlier separator: "\n\n" begins at j,
        // "\r\n\r\n" at j - 1 when its first line feed is j.
        if (j + 1 >= size) {
            at = j;
            break;
        }
        std::size_t begin = 0, length = 0;
        if (j > m_start && data[j - 1] == '\r' && data[j + 1] == '\r') {
            if (j + 2 >= size) {
                at = j;
                break;
            }
            if (data[j + 2] == '\n') begin = j - 1, length = 4;
        }
        if (length == 0 && data[j + 1] == '\n') begin = j, length = 2;
        if (length == 0) {
            at = j + 1;
            continue;
        }
        if (begin - m_start > kMaxFrameBytes) return Status::kTooLarge;
        frame.assign(data + m_start, begin - m_start);
        m_start = begin + length;
        m_scan = m_start;
        return Status::kFrame;
    }
    m_scan = at;
    if (size - m_start > kMaxFrameBytes) return Status::kTooLarge;
    return Status::kNeedMore;
}

std::string SseFrameCutter::TakeRest() {
    std::string rest = m_buffer.substr(m_start);
    m_buffer.clear();
    m_start = m_scan = 0;
    return rest;
}

std::optional<std::string> Utf8Problem(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
        }
        std::size_t k = 1;
        for (; k <= need; ++k) {
            if (i + k >= n) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
            const unsigned char b = s[i + k];
            const bool ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
            if (!ok) return "invalid utf-8 sequence of " + std::to_string(k) + " bytes from index " + std::to_string(i);
        }
        i += need + 1;
    }
    return std::nullopt;
}

SseFields ReadSseFields(std::string_view frame) {
    SseFields fields;
    std::string data;
    bool hasData = false;
    std::size_t at = 0;
    while (at <= frame.size()) {
        std::size_t end = frame.find('\n', at);
        if (end == std::string_view::npos) end = frame.size();
        std::string_view line = frame.substr(at, end - at);
        at = end + 1;
        while (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == ':') continue;
        if (line.starts_with("event:")) {
            fields.eventName = std::string(unicode::TrimWhiteSpace(line.substr(6)));
        } else if (line.starts_with("data:")) {
            std::string_view rest = line.substr(5);
            // Leading white space only; what trails stays.
            std::size_t pos = 0;
            while (pos < rest.size()) {
                std::size_t next = pos;
                if (!unicode::IsWhiteSpace(unicode::DecodeUtf8(rest, next))) break;
                pos = next;
            }
            if (hasData) data += '\n';
            data.append(rest.substr(pos));
            hasData = true;
        }
    }
    if (hasData) fields.data = std::move(data);
    return fields;
}

bool IsDoneMarker(std::string_view data) {
    return unicode::TrimWhiteSpace(data) == "[DONE]";
}

const nlohmann::json* ValueAt(const nlohmann::json& value, std::initializer_list<std::string_view> path) {
    const nlohmann::json* at = &value;
    for (std::string_view name : path) {
        if (!at->is_object()) return nullptr;
        auto it = at->find(std::string(name));
        if (it == at->end()) return nullptr;
        at = &*it;
    }
    return at;
}

std::optional<std::string> ProviderErrorMessage(const nlohmann::json& value) {
    const nlohmann::json* found = ValueAt(value, {"error", "message"});
    if (!found) found = ValueAt(value, {"response", "error", "message"});
    if (!found) found = ValueAt(value, {"message"});
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

FrameJson ReadFrameJson(std::string_view data) {
    auto read = framework::ReadJsonText(data);
    if (!read.error.empty()) return {nullptr, std::move(read.error)};
    return {std::move(read.value), {}};
}

std::string EventType(const SseFields& fields, const nlohmann::json& value) {
    if (fields.eventName) return *fields.eventName;
    if (const auto* type = ValueAt(value, {"type"}); type && type->is_string()) return type->get<std::string>();
    return {};
}

std::string FrameTooLargeText() {
    return "an event frame passed " + std::to_string(SseFrameCutter::kMaxFrameBytes) + " bytes";
}

}  // namespace pinnacove::ai
