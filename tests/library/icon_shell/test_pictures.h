#pragma once
// Small pictures in each accepted format, made by the tests' own encoders.
#include <cstdint>
#include <string>
#include <vector>

namespace pinnacove::icons::testing {

struct TestPicture {
    std::string name;
    std::string mime;
    std::vector<std::uint8_t> bytes;
};

// Small pictures in PNG, JPEG, GIF, WebP, TIFF, BMP and ICO.
std::vector<TestPicture> PicturesInEveryFormat();

}  // namespace pinnacove::icons::testing
