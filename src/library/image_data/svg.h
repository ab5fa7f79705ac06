#pragma once
// Rendering an SVG document (nanosvg) into an 8-bit RGBA Image whose longer side is a given
// edge. Only what the document itself draws is rendered: <image> references are never
// loaded (no file, UNC or web address is touched) and <use> draws nothing. The canvas starts
// transparent; colours come back as straight alpha, and fully transparent pixels are
// transparent black.
#include <cstdint>
#include <optional>
#include <span>

#include "base/result.h"
#include "library/image_data/image.h"

namespace pinnacove::icons::image_data {

// A document of more path points than this is refused before it is rasterised: a few MiB of
// tiny paths would take seconds of CPU.
inline constexpr std::uint64_t kMaxSvgPathPoints = 100'000;

// The pixel size of a w x h document fitted to `edge` on its longer side: ceil of each side
// times edge / max(w, h), each clamped to 1..edge. Nothing unless both sides are finite and
// greater than 0.
struct SvgCanvasSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float scale = 0.0f;
};
std::optional<SvgCanvasSize> SvgCanvasFor(float width, float height, std::int32_t edge);

// The document parsed with default options (units px, 96 dpi) and rendered scaled by
// edge / max(w, h) with no translation. Fails for text that is no SVG, a root whose width,
// height or viewBox size is zero, negative or not a number, too many path points, or a canvas
// that cannot be made.
Result<Image> RenderSvg(std::span<const std::uint8_t> bytes, std::int32_t edge);

}  // namespace pinnacove::icons::image_data
