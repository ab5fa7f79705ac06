#pragma once
// Icon candidates in what a page shows rather than what it declares: marked img and picture
// sources, marked inline SVG drawings, CSS url() references in style elements and marked style
// attributes; also the choice of a srcset's best entry and the walk for JSON-LD logos. The
// collectors append to the list they are given (order = its length) and never fail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "web_images/website_icons/candidate_rules.h"
#include "web_images/website_icons/html_tree.h"
#include "web_images/website_icons/icon_candidate.h"

namespace pinnacove::web_images {

struct SrcsetEntry {
    std::string url;
    std::uint32_t size = 0;  // a width in pixels, or 256 per unit of density
    bool operator==(const SrcsetEntry&) const = default;
};

// The entry with the largest size (the later of equal ones); nothing when no entry has a URL.
std::optional<SrcsetEntry> BestSrcsetEntry(std::string_view srcset);

// Folds the comma-separated `pieces` into `best` under the same rules.
SrcsetEntry ParseIconSizes(SrcsetEntry best, std::string_view pieces);

// Reads a width descriptor's number or a width attribute: an unsigned 32-bit decimal with an
// optional "+"; anything else gives 0.
std::uint32_t ReadPixelCount(std::string_view text);

void CollectImageElementCandidates(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates);
void CollectStyleUrlCandidates(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates);
void CollectInlineSvgCandidates(const HtmlTree& tree, const WebUrl& base, std::vector<IconCandidate>& candidates);

// The "logo" texts of a JSON-LD value, members visited in ascending name order.
std::vector<std::string> CollectJsonLdLogos(const nlohmann::json& value);

}  // namespace pinnacove::web_images
