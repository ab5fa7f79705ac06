#pragma once
// The two text scanners for icons that stylesheets and script bundles carry: url() references
// that look like a logo in CSS, and quoted logo paths and inline SVG logos in scripts. They
// append to the caller's candidate list (order = its length, declared size 0) and never fail.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web_images/website_icons/candidate_rules.h"
#include "web_images/website_icons/icon_candidate.h"

namespace pinnacove::web_images {

// Every url() whose reference, or the 180 bytes before the match plus the match, carries a
// logo marker, resolved against `base`, with `kind`.
void ScanCssIconUrls(std::string_view css, const WebUrl& base, std::vector<IconCandidate>& candidates,
                     std::uint8_t kind);

// Quoted image paths with a marker word (kind 1), then inline SVG logos as data: URLs (kind 1),
// after undoing the "\/", "\u002F" and "\u003A" escapes that bundlers leave.
void ScanScriptIconAssets(std::string_view script, const WebUrl& base, std::vector<IconCandidate>& candidates);

// Appends `url` with the next order.
void AppendCandidate(std::vector<IconCandidate>& candidates, const WebUrl& url, std::uint32_t declaredSize,
                     std::uint8_t kind);

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string Utf8Lossy(std::string_view bytes);

}  // namespace pinnacove::web_images
