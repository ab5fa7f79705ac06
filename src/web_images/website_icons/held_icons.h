#pragma once
// The decoded icons of one extraction under a pixel budget. Forty fetched pictures of up to
// 4096 x 4096 would otherwise all be held at full size until they are ranked; here, whenever
// the pictures held pass the budget, the lowest-ranked one is dropped, and so is every later
// icon that ranks below one dropped. What is kept is therefore always the head of the ranking
// of all icons seen, and ranking it gives the first answers that ranking them all would give;
// only the tail that did not fit is missing.
#include <cstdint>
#include <optional>
#include <vector>

#include "web_images/website_icons/icon_image.h"

namespace pinnacove::web_images {

// Two of the largest pictures a site may send (about 128 MiB as 8-bit RGBA): room for every
// icon of an ordinary site, and never less than the best one.
inline constexpr std::uint64_t kHeldIconPixels = 2 * kMaxWebsiteIconPixels;

class HeldIcons {
public:
    explicit HeldIcons(std::uint64_t pixelBudget = kHeldIconPixels) : m_budget(pixelBudget) {}

    // Keeps `icon` unless it ranks below an icon already dropped; then drops the lowest-ranked
    // icons until the rest fits (the best one always stays).
    void Add(DecodedWebsiteIcon icon);
    std::uint64_t Pixels() const { return m_pixels; }
    std::size_t Size() const { return m_icons.size(); }
    // The icons kept, in the order they were added.
    std::vector<DecodedWebsiteIcon> Take() &&;

private:
    std::uint64_t m_budget;
    std::uint64_t m_pixels = 0;
    std::vector<DecodedWebsiteIcon> m_icons;
    std::optional<DecodedWebsiteIcon> m_floor;  // the best-ranked icon dropped, without its picture
};

// The pixels `icon` holds.
std::uint64_t PixelsOf(const DecodedWebsiteIcon& icon);

}  // namespace pinnacove::web_images
