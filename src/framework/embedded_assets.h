#pragma once
// The built front end, compiled into the executable as Brotli-compressed files. The table is
// generated from the front end's build output; see frontend/scripts/embed-assets.mjs.
#include <cstddef>
#include <span>
#include <string_view>

namespace pinnacove::framework {

struct EmbeddedAsset {
    std::string_view path;      // relative, forward slashes: "index.html", "assets/index-AbC.js"
    std::string_view mimeType;  // Content-Type to serve it with
    const unsigned char* brotliData;
    std::size_t brotliSize;
    std::size_t originalSize;
};

// Sorted by path.
std::span<const EmbeddedAsset> EmbeddedAssets() noexcept;

}  // namespace pinnacove::framework
