#include "library/icons/website_address.h"

#include <string>

#include "base/unicode.h"

namespace pinnacove::icons {

Result<framework::http::WebUrl> NormalizeWebsiteUrl(std::string_view input) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(input);
    if (trimmed.empty()) return Err("Website URL is required");
    std::string text(trimmed);
    // The rule is "://" anywhere, not a scheme at the start: "a.test/?x=https://b" is used as it is.
    if (text.find("://") == std::string::npos) text = "https://" + text;
    auto url = framework::http::ParseWebUrl(text);
    if (!url) return Err("Invalid website URL: " + url.error());
    if ((url->scheme != "http" && url->scheme != "https") || url->host.empty())
        return Err("Only HTTP and HTTPS website URLs are supported");
    return url;
}

}  // namespace pinnacove::icons
