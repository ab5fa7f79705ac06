#include <charconv>

#include "framework/http/http_types.h"

namespace pinnacove::framework::http {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ResponseHead::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& header : headers) {
        if (SameName(header.name, name)) values.push_back(header.value);
    }
    return values;
}

// The last Content-Length that is a plain decimal number; anything else declares nothing.
std::optional<std::uint64_t> ResponseHead::ContentLength() const {
    auto values = Values("Content-Length");
    if (values.empty()) return std::nullopt;
    const std::string& text = values.back();
    if (text.empty()) return std::nullopt;
    std::uint64_t length = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return length;
}

}  // namespace pinnacove::framework::http
