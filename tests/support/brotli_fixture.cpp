#include "support/brotli_fixture.h"

#include <algorithm>

#include <brotli/encode.h>

namespace pinnacove::testing {

framework::EmbeddedAsset AssetFixture::Add(std::string path, std::string mime, const std::string& body) {
    std::string compressed(BrotliEncoderMaxCompressedSize(body.size()) + 16, '\0');
    std::size_t size = compressed.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                          reinterpret_cast<const uint8_t*>(body.data()), &size,
                          reinterpret_cast<uint8_t*>(compressed.data()));
    compressed.resize(size);
    const std::string& storedPath = m_storage.emplace_back(std::move(path));
    const std::string& storedMime = m_storage.emplace_back(std::move(mime));
    const std::string& storedData = m_storage.emplace_back(std::move(compressed));
    framework::EmbeddedAsset asset{storedPath, storedMime, reinterpret_cast<const unsigned char*>(storedData.data()),
                                   storedData.size(), body.size()};
    m_assets.push_back(asset);
    return asset;
}

std::vector<framework::EmbeddedAsset> AssetFixture::Sorted() const {
    auto sorted = m_assets;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return sorted;
}

}  // namespace pinnacove::testing
