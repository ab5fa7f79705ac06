/*
 * Finds an embedded asset by binary search on its path and unpacks its Brotli data into a fresh
 * string on each Load. The table itself is only read, and unpacked bodies are not cached.
 */
#include "framework/asset_table.h"

#include <algorithm>

#include <brotli/decode.h>

namespace pinnacove::framework {

const EmbeddedAsset* AssetTable::Find(std::string_view path) const noexcept {
    // The binary search needs the assets sorted by path in byte order; an entry out of place may
    // not be found.
    const auto it = std::lower_bound(m_assets.begin(), m_assets.end(), path,
                                     [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
    return it != m_assets.end() && it->path == path ? &*it : nullptr;
}

Result<DecodedAsset> AssetTable::Load(std::string_view path) const {
    const EmbeddedAsset* asset = Find(path);
    if (!asset) return Err("Asset " + std::string(path) + " not found");
    auto body = BrotliDecompress(asset->brotliData, asset->brotliSize, asset->originalSize);
    if (!body) return Err("Failed to decompress asset `" + std::string(path) + "`: " + body.error());
    return DecodedAsset{asset->mimeType, std::move(body).value()};
}

Result<std::string> BrotliDecompress(const unsigned char* data, std::size_t size, std::size_t expectedSize) {
    std::string out(expectedSize, '\0');
    std::size_t decodedSize = out.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(size, data, &decodedSize, reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return Err("corrupt or truncated Brotli stream");
    // A stream too long for the buffer already fails above; this catches one that ends early, such
    // as 90 bytes where 100 were recorded.
    if (decodedSize != expectedSize) return Err("decoded size differs from the recorded size");
    return out;
}

}  // namespace pinnacove::framework
