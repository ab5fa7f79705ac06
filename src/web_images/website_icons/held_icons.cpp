#include "web_images/website_icons/held_icons.h"

#include <algorithm>

namespace pinnacove::web_images {

std::uint64_t PixelsOf(const DecodedWebsiteIcon& icon) {
    return static_cast<std::uint64_t>(std::max(icon.image.width, 0)) *
           static_cast<std::uint64_t>(std::max(icon.image.height, 0));
}

void HeldIcons::Add(DecodedWebsiteIcon icon) {
    // Below an icon already dropped: keeping it would put it in the place of a better one.
    if (m_floor && !RanksBefore(icon, *m_floor)) return;
    m_pixels += PixelsOf(icon);
    m_icons.push_back(std::move(icon));
    while (m_pixels > m_budget && m_icons.size() > 1) {
        auto worst = std::max_element(m_icons.begin(), m_icons.end(), RanksBefore);
        m_pixels -= PixelsOf(*worst);
        DecodedWebsiteIcon dropped = std::move(*worst);
        m_icons.erase(worst);
        dropped.image = {};
        m_floor = std::move(dropped);
    }
}

std::vector<DecodedWebsiteIcon> HeldIcons::Take() && {
    m_pixels = 0;
    return std::move(m_icons);
}

}  // namespace pinnacove::web_images
