#include "ai/category_lookup.h"

#include "base/unicode.h"

namespace pinnacove::icons {
namespace {

std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        unicode::DecodeUtf8(text, pos);
        ++count;
    }
    return count;
}

}  // namespace

std::optional<std::string> LookupByNameIgnoreCase(std::string_view name,
                                                  const std::vector<records::IconCategoryEntry>& entries) {
    const std::string wanted = unicode::ToLowerFull(unicode::TrimWhiteSpace(name));
    if (wanted.empty()) return std::nullopt;
    const records::IconCategoryEntry* best = nullptr;
    std::size_t bestLength = 0;
    for (const records::IconCategoryEntry& entry : entries) {
        const std::string candidate = unicode::ToLowerFull(unicode::TrimWhiteSpace(entry.name));
        if (candidate.empty()) continue;
        if (candidate == wanted) return entry.category;  // the first exact match beats everything
        if (candidate.size() >= wanted.size() || wanted.find(candidate) == std::string::npos) continue;
        // One- and two-character names are too common inside longer names to mean anything.
        const std::size_t length = CodePointCount(candidate);
        if (length < 3) continue;
        if (best == nullptr || length > bestLength) {
            best = &entry;
            bestLength = length;
        }
    }
    if (best == nullptr) return std::nullopt;
    return best->category;
}

}  // namespace pinnacove::icons
