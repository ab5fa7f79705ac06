// libFuzzer target: any bytes through the website icon decoder (raster formats, then SVG), the
// data URL reader and, for what decodes, the encoder. Nothing may crash, leak or overflow.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "web_images/website_icons/icon_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pinnacove::web_images;
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto icon = DecodeWebsiteIcon(bytes, IconCandidate{})) (void)EncodeIconDataUri(icon->image);
    (void)DecodeDataUrl(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
