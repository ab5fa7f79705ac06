#pragma once
// The website address rule: trimmed, "https://" put in front when the text holds no "://",
// parsed as a web URL, and only HTTP(S) addresses with a host accepted. Used by icon entries
// (which store the serialised text) and by website icon extraction. Pure; any thread.
#include <string_view>

#include "base/result.h"
#include "framework/http/web_url.h"

namespace pinnacove::icons {

// Errors: "Website URL is required", "Invalid website URL: <parser's text>", "Only HTTP and
// HTTPS website URLs are supported".
Result<framework::http::WebUrl> NormalizeWebsiteUrl(std::string_view text);

}  // namespace pinnacove::icons
