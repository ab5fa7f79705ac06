#pragma once
// Absolute URLs as the web reads them, on libcurl's URL parser with the web's own habits laid
// over it: tabs and line breaks are dropped, a backslash counts as a slash in http(s) URLs,
// a bare host gets the path "/", a default port is dropped, the host is lower-cased (and
// international names written in their ASCII form), and a "data:" URL is kept as it is.
// Pure; any thread.
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::framework::http {

struct WebUrl {
    std::string text;    // the serialised form: what is compared, sent and stored
    std::string scheme;  // lower case
    std::string host;    // lower case, ASCII form; empty for URLs without one (data:)
    std::string port;    // empty when absent or the scheme's default
};

// Parses `text` as an absolute URL. The error is the parser's description of the failure.
Result<WebUrl> ParseWebUrl(std::string_view text);

// Joins `reference` to `base` as a link in a page at `base` would be followed: relative,
// root-relative and scheme-relative references are resolved; absolute ones stand alone.
Result<WebUrl> JoinWebUrl(const WebUrl& base, std::string_view reference);

// "scheme://host[:port]" of an http(s) URL, in ASCII; empty for other URLs.
std::string WebOrigin(const WebUrl& url);

// application/x-www-form-urlencoded form of one value.
std::string FormEncode(std::string_view value);

}  // namespace pinnacove::framework::http
