#pragma once
// The small rules every website icon source shares: the logo-marker test, reading one token
// of a sizes value, resolving a found reference into a usable URL, and filling the lists of
// further files to fetch. Pure; any thread.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/http/web_url.h"

namespace pinnacove::web_images {

using framework::http::WebUrl;

// The text, ASCII letters lower-cased, holds "favicon", "apple-touch-icon", "logo",
// "site-icon", "site-mark", "brand-mark", "brand-logo" or "app-icon".
bool HasLogoMarker(std::string_view text);

// "any" (any case) reads 1024; "<W>x<H>" (x in any case, each an unsigned 32-bit decimal
// with an optional "+") reads the smaller of the two; anything else reads nothing.
std::optional<std::uint32_t> ParseIconSizesToken(std::string_view token);

// The largest size among the ASCII-white-space-separated tokens that read; 0 when none does.
std::uint32_t LargestIconSize(std::string_view sizes);

// Splits on ASCII white space (tab, line feed, form feed, carriage return, space), dropping
// empty tokens.
std::vector<std::string_view> SplitAsciiWhiteSpace(std::string_view text);

// A reference found in a page or file, made absolute: trimmed of Unicode white space, then of
// blanks and quotes; empty, "#..." and "blob:" references are refused; "data:" ones stand
// alone, others are joined to `base`; only http, https and data results are kept.
std::optional<WebUrl> ResolveIconHref(const WebUrl& base, std::string_view reference);

// Appends the resolved reference when it is http(s) and not yet in the list.
void PushAssetUrl(std::vector<WebUrl>& list, const WebUrl& base, std::string_view reference);

}  // namespace pinnacove::web_images
