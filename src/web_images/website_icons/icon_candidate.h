#pragma once
// One possible icon of a website, as the page readers find it.
#include <cstdint>
#include <string>

namespace pinnacove::web_images {

struct IconCandidate {
    std::string url;                 // scheme "http", "https" or "data"
    std::uint64_t order = 0;         // discovery index; lower was found earlier
    std::uint32_t declaredSize = 0;  // the size the source declared, 0 when none
    std::uint8_t kind = 0;           // source class, higher preferred
};

}  // namespace pinnacove::web_images
