#pragma once
// Builds embedded-asset entries from plain text, compressed the way the build compresses.
#include <deque>
#include <string>
#include <vector>

#include "framework/embedded_assets.h"

namespace pinnacove::testing {

class AssetFixture {
public:
    // Keeps the bytes alive for as long as the fixture lives.
    framework::EmbeddedAsset Add(std::string path, std::string mime, const std::string& body);
    std::vector<framework::EmbeddedAsset> Sorted() const;

private:
    std::deque<std::string> m_storage;
    std::vector<framework::EmbeddedAsset> m_assets;
};

}  // namespace pinnacove::testing
