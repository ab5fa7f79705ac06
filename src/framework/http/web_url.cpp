#include "framework/http/web_url.h"

#include <curl/curl.h>

#include <memory>

#include "base/unicode.h"

namespace pinnacove::framework::http {
namespace {

struct UrlHandleFree {
    void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

bool IsSpecial(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

bool IsSchemeStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
    return IsSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of an absolute reference ("" when the text has none), lower-cased.
std::string SchemeOf(std::string_view text) {
    if (text.empty() || !IsSchemeStart(text[0])) return {};
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':') return unicode::ToLowerAscii(text.substr(0, i));
        if (!IsSchemeChar(text[i])) return {};
    }
    return {};
}

// What the web drops before parsing: C0 controls and spaces at both ends, tabs and line
// breaks anywhere.
std::string CleanInput(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out.push_back(text[i]);
    }
    return out;
}

// Backslashes before the query count as slashes; bytes a URL may not carry literally are
// percent-encoded after the authority (from `from`), as the web does for paths and queries.
std::string WebForm(std::string text, std::size_t from) {
    const std::size_t queryAt = text.find_first_of("?#");
    for (std::size_t i = 0; i < text.size() && i < queryAt; ++i) {
        if (text[i] == '\\') text[i] = '/';
    }
    if (from > text.size()) from = text.size();
    std::string out = text.substr(0, from);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' ||
            c == '|' || c == '^') {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Where the authority of "scheme://authority/..." ends.
std::size_t AuthorityEnd(const std::string& text, std::size_t authorityStart) {
    const std::size_t end = text.find_first_of("/?#", authorityStart);
    return end == std::string::npos ? text.size() : end;
}

Result<WebUrl> Serialise(CURLU* handle) {
    constexpr unsigned kGet = CURLU_NO_DEFAULT_PORT | CURLU_PUNYCODE;
    WebUrl url;
    unsigned get = kGet;
    {
        CurlText host;
        CURLUcode rc = curl_url_get(handle, CURLUPART_HOST, &host.text, get);
        if (rc == CURLUE_OUT_OF_MEMORY || rc == CURLUE_BAD_HOSTNAME) {
            // No usable IDN conversion here (libidn2 in a C locale): keep the name as written,
            // and libcurl converts it when it connects. The failed call may still have set the
            // text, so it is freed before the second one.
            get &= ~static_cast<unsigned>(CURLU_PUNYCODE);
            curl_free(host.text);
            host.text = nullptr;
            rc = curl_url_get(handle, CURLUPART_HOST, &host.text, get);
        }
        if (rc != CURLUE_OK) return Err(curl_url_strerror(rc));
        url.host = unicode::ToLowerFull(host.text);
        if (url.host.empty()) return Err(curl_url_strerror(CURLUE_NO_HOST));
        if (const CURLUcode rc = curl_url_set(handle, CURLUPART_HOST, url.host.c_str(), 0); rc != CURLUE_OK)
            return Err(curl_url_strerror(rc));
    }
    {
        CurlText scheme;
        if (const CURLUcode rc = curl_url_get(handle, CURLUPART_SCHEME, &scheme.text, 0); rc != CURLUE_OK)
            return Err(curl_url_strerror(rc));
        url.scheme = unicode::ToLowerAscii(scheme.text);
    }
    {
        CurlText port;
        if (curl_url_get(handle, CURLUPART_PORT, &port.text, CURLU_NO_DEFAULT_PORT) == CURLUE_OK && port.text)
            url.port = port.text;
    }
    CurlText whole;
    if (const CURLUcode rc = curl_url_get(handle, CURLUPART_URL, &whole.text, get); rc != CURLUE_OK)
        return Err(curl_url_strerror(rc));
    url.text = whole.text;
    return url;
}

// A URL of a scheme other than http(s): kept opaque, as the web keeps data: URLs.
WebUrl Opaque(std::string text, std::string scheme) {
    text.replace(0, scheme.size(), scheme);
    return WebUrl{std::move(text), std::move(scheme), {}, {}};
}

Result<WebUrl> ParseSpecial(std::string text, const std::string& scheme) {
    // Any run of slashes (either kind) after "scheme:" leads to the host.
    std::size_t at = scheme.size() + 1;
    while (at < text.size() && (text[at] == '/' || text[at] == '\\')) ++at;
    std::string rebuilt = scheme + "://" + text.substr(at);
    const std::size_t authorityStart = scheme.size() + 3;
    rebuilt = WebForm(std::move(rebuilt), AuthorityEnd(rebuilt, authorityStart));
    UrlHandle handle(curl_url());
    if (!handle) return Err(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
    if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, rebuilt.c_str(), 0); rc != CURLUE_OK)
        return Err(curl_url_strerror(rc));
    return Serialise(handle.get());
}

}  // namespace

Result<WebUrl> ParseWebUrl(std::string_view input) {
    std::string text = CleanInput(input);
    const std::string scheme = SchemeOf(text);
    if (scheme.empty()) {
        UrlHandle handle(curl_url());
        if (!handle) return Err(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
        // No scheme: the parser's own words for a reference without a base.
        const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
        return Err(curl_url_strerror(rc == CURLUE_OK ? CURLUE_BAD_SCHEME : rc));
    }
    if (!IsSpecial(scheme)) return Opaque(std::move(text), scheme);
    return ParseSpecial(std::move(text), scheme);
}

Result<WebUrl> JoinWebUrl(const WebUrl& base, std::string_view reference) {
    std::string text = CleanInput(reference);
    const std::string scheme = SchemeOf(text);
    if (!scheme.empty()) {
        if (!IsSpecial(scheme)) return Opaque(std::move(text), scheme);
        return ParseSpecial(std::move(text), scheme);
    }
    if (!IsSpecial(base.scheme)) return Err(curl_url_strerror(CURLUE_BAD_SCHEME));
    const bool schemeRelative =
        text.size() >= 2 && (text[0] == '/' || text[0] == '\\') && (text[1] == '/' || text[1] == '\\');
    if (schemeRelative) return ParseSpecial(base.scheme + ":" + text, base.scheme);
    text = WebForm(std::move(text), 0);
    UrlHandle handle(curl_url());
    if (!handle) return Err(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
    if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, base.text.c_str(), 0); rc != CURLUE_OK)
        return Err(curl_url_strerror(rc));
    if (text.empty()) return Serialise(handle.get());
    if (text[0] == '#') {
        const std::string fragment = text.substr(1);
        if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_FRAGMENT, fragment.c_str(), 0); rc != CURLUE_OK)
            return Err(curl_url_strerror(rc));
        return Serialise(handle.get());
    }
    if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK)
        return Err(curl_url_strerror(rc));
    return Serialise(handle.get());
}

std::string WebOrigin(const WebUrl& url) {
    if (!IsSpecial(url.scheme) || url.host.empty()) return {};
    std::string out = url.scheme + "://" + url.host;
    if (!url.port.empty()) out += ":" + url.port;
    return out;
}

std::string FormEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace pinnacove::framework::http
