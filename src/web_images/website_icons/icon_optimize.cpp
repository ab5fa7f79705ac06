#include "web_images/website_icons/icon_optimize.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "library/image_data/base64.h"
#include "library/image_data/convert.h"
#include "library/image_data/decode.h"
#include "library/image_data/image_format.h"
#include "library/image_data/png_encode.h"
#include "library/image_data/resize.h"
#include "library/image_data/sharpen.h"
#include "web_images/website_icons/icon_measure.h"

namespace pinnacove::web_images {

namespace image_data = icons::image_data;

Result<std::string> OptimizeIconImage(std::string_view dataUri) {
    auto bytes = image_data::DecodeIconBase64(dataUri);
    if (!bytes) return Err(bytes.error());
    auto decoded = image_data::DecodeImage(*bytes);
    if (!decoded) return Err("Failed to decode icon for optimization: " + decoded.error());

    const auto shorterSide = static_cast<std::uint32_t>(std::min(decoded->width, decoded->height));
    const std::vector<std::uint8_t> original = image_data::ToRgba8(*decoded);
    const float detail = DetailOf(original, decoded->width, decoded->height);
    const SharpenSettings settings = SharpenSettingsFor(shorterSide, detail);

    const image_data::Image fittedImage = image_data::FitInto(*decoded, kOptimizedIconEdge);
    const std::vector<std::uint8_t> fitted = image_data::ToRgba8(fittedImage);

    // Sharpening works on premultiplied colour, so transparent pixels add no colour to their
    // neighbours' blur.
    std::vector<std::uint8_t> work(fitted.size());
    for (std::size_t i = 0; i < fitted.size(); i += 4) {
        const std::uint32_t a = fitted[i + 3];
        for (std::size_t c = 0; c < 3; ++c) work[i + c] = static_cast<std::uint8_t>((fitted[i + c] * a + 127) / 255);
        work[i + 3] = static_cast<std::uint8_t>(a);
    }
    image_data::UnsharpMaskRgba8(work, fittedImage.width, fittedImage.height, settings.sigma, settings.threshold);

    // Back to straight colour with the alpha from before sharpening; the sharpened alpha
    // is dropped, so a transparent pixel stays transparent black.
    for (std::size_t i = 0; i < fitted.size(); i += 4) {
        const std::uint32_t a = fitted[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            work[i + c] =
                a == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (work[i + c] * 255u + a / 2) / a));
        }
        work[i + 3] = static_cast<std::uint8_t>(a);
    }
    auto png = image_data::EncodePngRgba8(work, static_cast<std::uint32_t>(fittedImage.width),
                                          static_cast<std::uint32_t>(fittedImage.height));
    if (!png) return Err("Failed to encode optimized icon: the PNG encoder failed");
    return image_data::PngDataUri(*png);
}

}  // namespace pinnacove::web_images
