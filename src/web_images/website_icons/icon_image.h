#pragma once
// The image side of website icon extraction. The fetch loops give every fetched body (or a
// data: candidate's payload, from DecodeDataUrl) to DecodeWebsiteIcon; the pipeline hands
// everything that decoded to RankWebsiteIcons once and takes its first text as the main icon.
// All of it is computation on memory, safe to call from several tasks at once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "library/image_data/image.h"
#include "web_images/website_icons/icon_candidate.h"

namespace pinnacove::web_images {

// A decoded candidate with the measurements it is ranked by.
struct DecodedWebsiteIcon {
    std::uint64_t order = 0;           // the candidate's discovery index
    std::uint32_t minSide = 0;         // shorter side of `image`
    std::uint32_t maxSide = 0;         // longer side of `image`
    std::uint32_t declaredSize = 0;    // the candidate's declared size, 0 when none
    std::uint16_t aspectPermille = 0;  // minSide * 1000 / maxSide, rounded down
    std::uint8_t quality = 0;          // 0, 1 or 2 from the sides
    std::uint8_t kind = 0;             // the candidate's source class
    icons::image_data::Image image;    // as its decoder produced it; a rendered SVG is 8-bit RGBA
};

// A website picture whose header announces more pixels than this is refused before any pixel
// buffer exists.
inline constexpr std::uint64_t kMaxWebsiteIconPixels = 16'777'216;
// The longer side an SVG document is rendered at.
inline constexpr std::int32_t kSvgRenderEdge = 512;
// How many texts RankWebsiteIcons gives at most.
inline constexpr std::size_t kMaxRankedIcons = 8;

// Raster formats first (in their own layout; an animation's first frame), then SVG rendered
// at 512 on its longer side. Nothing for bytes that neither decodes, an SVG without a usable
// size, and pictures whose sampled pixels are all (nearly) transparent. At most two decodes
// run at once in the process; further callers wait.
std::optional<DecodedWebsiteIcon> DecodeWebsiteIcon(std::span<const std::uint8_t> bytes,
                                                    const IconCandidate& candidate);

// The payload of a "data:" URL (that prefix in exactly that case): strict base64 when a ";"
// piece of the header is "base64" in any case, else percent-decoded (a "%" without two hex
// digits after it stays as it is). Nothing without the prefix or the comma, or for bad base64.
std::optional<std::vector<std::uint8_t>> DecodeDataUrl(std::string_view url);

// "data:image/png;base64,<data>" of the picture in its own layout (grey stays grey, 16 bits
// stay 16); the same picture always gives the same text. Error: "Failed to encode website
// icon: <cause>".
Result<std::string> EncodeIconDataUri(const icons::image_data::Image& image);

// The ranking order: higher quality, squarer, larger shorter side, larger longer side, larger
// declared size, higher kind; then found earlier.
bool RanksBefore(const DecodedWebsiteIcon& a, const DecodedWebsiteIcon& b);

// Best first (quality, squareness, shorter side, longer side, declared size, kind: higher
// first; then found earlier), encoded, repeats dropped byte for byte, at most 8. Records are
// only encoded until 8 texts are taken; one that fails to encode is skipped.
std::vector<std::string> RankWebsiteIcons(std::vector<DecodedWebsiteIcon> icons);

}  // namespace pinnacove::web_images
