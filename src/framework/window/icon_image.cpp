#include "framework/window/icon_image.h"

#include <string>

namespace pinnacove::framework {

Status CheckWindowIconImage(const IconImage& image) {
    if (image.width == 0 || image.height == 0 || image.width > kMaxWindowIconEdge ||
        image.height > kMaxWindowIconEdge) {
        return Err("the image is " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels");
    }
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    if (image.rgba.size() != pixels * 4) {
        return Err(std::to_string(image.rgba.size()) + " bytes for " + std::to_string(pixels) + " pixels");
    }
    return {};
}

}  // namespace pinnacove::framework
