#include "library/icons/website_address.h"

#include <cctype>

#include "base/unicode.h"

namespace pinnacove::icons {
namespace {

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

void PercentEncode(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
}

// Encodes what an address may not carry literally in that part; everything else is kept.
std::string EncodePart(std::string_view part, std::string_view alsoEncode) {
    std::string out;
    for (char ch : part) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || alsoEncode.find(ch) != std::string_view::npos) {
            PercentEncode(out, c);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

}  // namespace

Result<std::string> NormalizeWebsiteUrl(std::string_view input) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(input);
    if (trimmed.empty()) return Err("Website URL is required");
    std::string text(trimmed);
    if (text.find("://") == std::string::npos) text = "https://" + text;

    const std::size_t colon = text.find(':');
    if (colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return Err("Invalid website URL: relative URL without a base");
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(text[i])) return Err("Invalid website URL: relative URL without a base");
    }
    const std::string scheme = unicode::ToLowerAscii(std::string_view(text).substr(0, colon));
    if (scheme != "http" && scheme != "https") return Err("Only HTTP and HTTPS website URLs are supported");

    // Web schemes take any run of slashes (either kind) before the host.
    std::size_t pos = colon + 1;
    while (pos < text.size() && (text[pos] == '/' || text[pos] == '\\')) ++pos;
    std::size_t authorityEnd = text.find_first_of("/\\?#", pos);
    if (authorityEnd == std::string::npos) authorityEnd = text.size();
    std::string_view authority = std::string_view(text).substr(pos, authorityEnd - pos);
    std::string userinfo;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        userinfo = EncodePart(authority.substr(0, at), "\"#<>?`{}/@[\\]^|");
        authority.remove_prefix(at + 1);
    }
    std::string_view hostText = authority;
    std::string_view portText;
    const std::size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        hostText = authority.substr(0, portColon);
        portText = authority.substr(portColon + 1);
    }
    if (hostText.empty()) return Err("Invalid website URL: empty host");
    for (char c : hostText) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || std::string_view("#%/:<>?@\\^|").find(c) != std::string_view::npos) {
            if (!(c == ':' && hostText.front() == '[')) return Err("Invalid website URL: invalid domain character");
        }
    }
    const std::string host = unicode::ToLowerFull(hostText);
    std::string port;
    if (!portText.empty()) {
        unsigned long value = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return Err("Invalid website URL: invalid port number");
            value = value * 10 + static_cast<unsigned long>(c - '0');
            if (value > 65535) return Err("Invalid website URL: invalid port number");
        }
        const bool isDefault = (scheme == "http" && value == 80) || (scheme == "https" && value == 443);
        if (!isDefault) port = std::to_string(value);
    }

    std::string rest = text.substr(authorityEnd);
    std::string fragment;
    if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
        fragment = "#" + EncodePart(std::string_view(rest).substr(hash + 1), "\"<>`");
        rest.resize(hash);
    }
    std::string query;
    if (const std::size_t question = rest.find('?'); question != std::string::npos) {
        query = "?" + EncodePart(std::string_view(rest).substr(question + 1), "\"#<>'");
        rest.resize(question);
    }
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    std::string path = EncodePart(rest, "\"#<>?`{}");
    if (path.empty()) path = "/";

    std::string out = scheme + "://";
    if (!userinfo.empty()) out += userinfo + "@";
    out += host;
    if (!port.empty()) out += ":" + port;
    return out + path + query + fragment;
}

}  // namespace pinnacove::icons
