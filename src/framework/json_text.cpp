#include "framework/json_text.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pinnacove::framework {
namespace {

using json = nlohmann::json;

// A lone surrogate escape, found before parsing: the string it sits in (counted in text
// order, keys and values alike, as the parser reports them) and what the reader says of it.
struct LoneEscape {
    std::size_t stringOrdinal = 0;
    std::string reason;
};

std::optional<unsigned> Hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// " at line <n> column <n>", the column counting bytes up to and including the one before
// `offset`, as the records' reader words a place.
std::string PlaceText(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    return " at line " + std::to_string(line) + " column " + std::to_string(offset - lineStart);
}

// Finds every lone surrogate escape and writes "fffd" over its four digits in `repaired`
// (left empty when there is none), so that the parser reads the rest of the text. Escapes
// that are malformed in other ways are left to the parser.
std::vector<LoneEscape> RepairLoneSurrogates(std::string_view text, std::string& repaired) {
    std::vector<LoneEscape> found;
    if (text.find("\\u") == std::string_view::npos) return found;
    const auto repair = [&](std::size_t escape, std::string reason, std::size_t place, std::size_t ordinal) {
        if (repaired.empty()) repaired.assign(text);
        repaired.replace(escape + 2, 4, "fffd");
        // One per string: the first tells what is wrong with it.
        if (found.empty() || found.back().stringOrdinal != ordinal)
            found.push_back({ordinal, reason + PlaceText(text, place)});
    };
    std::size_t ordinal = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            ++ordinal;
            continue;
        }
        if (c != '\\' || i + 1 >= text.size()) continue;
        if (text[i + 1] != 'u') {
            ++i;
            continue;
        }
        const auto unit = Hex4(text, i + 2);
        if (!unit) {
            ++i;
            continue;
        }
        if (IsHighSurrogate(*unit)) {
            const bool escapeFollows = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u';
            const auto next = escapeFollows ? Hex4(text, i + 8) : std::nullopt;
            if (next && IsLowSurrogate(*next)) {
                i += 11;
                continue;
            }
            if (next) {
                repair(i, "lone leading surrogate in hex escape", i + 12, ordinal);
            } else {
                repair(i, "unexpected end of hex escape", i + 7, ordinal);
            }
        } else if (IsLowSurrogate(*unit)) {
            repair(i, "lone leading surrogate in hex escape", i + 6, ordinal);
        }
        i += 5;
    }
    return found;
}

// Builds the value from nlohmann's parse events. `m_open` holds the containers being filled
// (each pointer stays valid: a container only grows while it is the innermost one). Inside a
// container that opened too deep, `m_skipping` counts the open levels and every event is
// dropped until it closes again.
class BoundedBuilder {
public:
    BoundedBuilder(std::size_t maxDepth, const std::vector<LoneEscape>& lone)
        : m_maxDepth(maxDepth == 0 ? 1 : maxDepth), m_lone(lone) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(json::number_integer_t value) { return Add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return Add(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return Add(value); }
    bool string(json::string_t& value) {
        NoteString(nullptr);
        return Add(std::move(value));
    }
    bool binary(json::binary_t& value) { return Add(json::binary(std::move(value))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& name) {
        NoteString(&name);
        if (m_skipping == 0) m_key = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        Fail(error.what());
        return false;
    }

    // The first failure in text order is the one reported.
    void Fail(std::string text) {
        if (m_result.error.empty()) m_result.error = std::move(text);
    }

    // The result once the parser is done; `complete` says whether it read the whole text.
    JsonText Finish(bool complete) {
        m_result.value = complete ? std::move(m_root) : json();
        return std::move(m_result);
    }

private:
    bool Tracking() const { return !m_lone.empty(); }

    // The name of the slot the next value takes in the innermost open container.
    std::string SlotLabel() const {
        const json& parent = *m_open.back();
        return parent.is_array() ? std::to_string(parent.size()) : m_key;
    }

    // Counts every string, as the scan before parsing did, and records where each lone
    // surrogate sits: the first one of each top-level member.
    void NoteString(const json::string_t* key) {
        const std::size_t ordinal = m_ordinal++;
        if (m_nextLone >= m_lone.size() || m_lone[m_nextLone].stringOrdinal != ordinal) return;
        const LoneEscape& lone = m_lone[m_nextLone++];
        Fail(lone.reason);
        std::vector<std::string> path = m_labels;
        if (m_skipping == 0 && !m_open.empty()) path.push_back(key ? *key : SlotLabel());
        const std::string root = path.empty() ? std::string() : path.front();
        if (!m_loneRoots.insert(root).second) return;
        m_result.loneSurrogates.push_back({std::move(path), lone.reason});
    }

    json* Place(json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[m_key];
        slot = std::move(value);
        return &slot;
    }

    bool Add(json value) {
        if (m_skipping == 0) Place(std::move(value));
        return true;
    }

    bool Open(json container) {
        if (m_skipping > 0 || m_open.size() >= m_maxDepth) {
            if (!m_result.tooDeep) Fail(NestingLimitText(m_maxDepth));
            m_result.tooDeep = true;
            ++m_skipping;
            return true;
        }
        if (Tracking() && !m_open.empty()) m_labels.push_back(SlotLabel());
        m_open.push_back(Place(std::move(container)));
        return true;
    }

    bool Close() {
        if (m_skipping > 0) {
            --m_skipping;
        } else if (!m_open.empty()) {
            m_open.pop_back();
            if (Tracking() && !m_labels.empty()) m_labels.pop_back();
        }
        return true;
    }

    const std::size_t m_maxDepth;
    json m_root;
    std::vector<json*> m_open;
    std::size_t m_skipping = 0;
    std::string m_key;
    JsonText m_result;
    // Lone surrogates: where the scan found them, the strings seen so far, and the labels of
    // the open containers below the top-level value (kept only when there is one).
    const std::vector<LoneEscape>& m_lone;
    std::size_t m_nextLone = 0;
    std::size_t m_ordinal = 0;
    std::vector<std::string> m_labels;
    std::unordered_set<std::string> m_loneRoots;
};

}  // namespace

std::string NestingLimitText(std::size_t maxDepth) {
    return "recursion limit exceeded: arrays and objects nest at most " + std::to_string(maxDepth) + " levels deep";
}

JsonText ReadJsonText(std::string_view text, std::size_t maxDepth) {
    std::string repaired;
    std::vector<LoneEscape> lone;
    try {
        lone = RepairLoneSurrogates(text, repaired);
    } catch (const std::exception&) {
        lone.clear();  // out of memory for the copy: the parser then refuses the escape itself
        repaired.clear();
    }
    const std::string_view parsed = repaired.empty() ? text : std::string_view(repaired);
    BoundedBuilder builder(maxDepth, lone);
    bool complete = false;
    try {
        complete = json::sax_parse(parsed.data(), parsed.data() + parsed.size(), &builder);
    } catch (const std::exception& e) {
        // Only allocation failure gets here; the parser reports syntax errors as events.
        builder.Fail(e.what());
    }
    return builder.Finish(complete);
}

namespace {

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && IsJsonSpace(text[at])) ++at;
    return at;
}

// The end of the string token opening at `at` (one past its closing quote), or npos.
std::size_t StringEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> FindTopLevelScalar(std::string_view text, std::string_view key) {
    std::size_t at = SkipSpace(text, 0);
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    std::size_t depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '{' || c == '[') {
            ++depth;
            ++at;
        } else if (c == '}' || c == ']') {
            if (depth-- <= 1) return std::nullopt;
            ++at;
        } else if (c == '"') {
            const std::size_t end = StringEnd(text, at);
            if (end == std::string_view::npos) return std::nullopt;
            const std::string_view name = text.substr(at + 1, end - at - 2);
            at = SkipSpace(text, end);
            if (depth != 1 || at >= text.size() || text[at] != ':') continue;
            at = SkipSpace(text, at + 1);
            if (name != key || at >= text.size()) continue;
            if (text[at] == '"') {
                const std::size_t valueEnd = StringEnd(text, at);
                if (valueEnd == std::string_view::npos) return std::nullopt;
                return text.substr(at, valueEnd - at);
            }
            if (text[at] == '{' || text[at] == '[') return std::nullopt;
            std::size_t valueEnd = at;
            while (valueEnd < text.size() && !IsJsonSpace(text[valueEnd]) && text[valueEnd] != ',' &&
                   text[valueEnd] != '}' && text[valueEnd] != ']')
                ++valueEnd;
            return text.substr(at, valueEnd - at);
        } else {
            ++at;
        }
    }
    return std::nullopt;
}

}  // namespace pinnacove::framework
