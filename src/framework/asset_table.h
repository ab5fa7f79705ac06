#pragma once
// Looks assets up by request path and decompresses them on demand.
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/embedded_assets.h"

namespace pinnacove::framework {

struct DecodedAsset {
    std::string_view mimeType;
    std::string body;
};

class AssetTable {
public:
    explicit AssetTable(std::span<const EmbeddedAsset> assets) : m_assets(assets) {}

    const EmbeddedAsset* Find(std::string_view path) const noexcept;
    // Not found is an empty optional-like error "Asset <path> not found".
    Result<DecodedAsset> Load(std::string_view path) const;

private:
    std::span<const EmbeddedAsset> m_assets;
};

Result<std::string> BrotliDecompress(const unsigned char* data, std::size_t size, std::size_t expectedSize);

}  // namespace pinnacove::framework
