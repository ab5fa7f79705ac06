// Times the website icon work against its budgets; not a test (timings of a Debug or
// sanitized build mean nothing). Build it in a Release tree:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/bench --target website_icon_bench &&
//   build/bench/tests/web_images/website_icons/website_icon_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "library/image_data/image_format.h"
#include "library/image_data/png_encode.h"
#include "web_images/website_icons/icon_image.h"
#include "web_images/website_icons/icon_optimize.h"

namespace {

using namespace pinnacove;
using icons::image_data::Image;

Image Pattern(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool inside =
                (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < (width / 2) * (height / 2);
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 5 + seed * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed);
            p[3] = inside ? 255 : 0;
        }
    return image;
}

template <class F>
double BestMs(int runs, F work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main() {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10" fill="#e33"/>)"
        R"(<path d="M6 12l4 4 8-8" stroke="#fff" stroke-width="2" fill="none"/></svg>)";
    const std::int32_t sides[] = {16, 32, 48, 64, 96, 128, 152, 180, 192, 256};
    std::vector<std::vector<std::uint8_t>> bodies;
    for (int i = 0; i < 38; ++i) {
        const std::int32_t side = sides[i % 10];
        bodies.push_back(*icons::image_data::EncodePng(Pattern(side, side, static_cast<std::uint32_t>(i))));
    }
    bodies.emplace_back(svg.begin(), svg.end());
    bodies.emplace_back(svg.begin(), svg.end());

    const double rankMs = BestMs(5, [&] {
        std::vector<web_images::DecodedWebsiteIcon> icons;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            auto icon = web_images::DecodeWebsiteIcon(bodies[i], {"", i, 0, 2});
            if (icon) icons.push_back(std::move(*icon));
        }
        if (web_images::RankWebsiteIcons(std::move(icons)).size() != 8) std::puts("unexpected ranking");
    });
    const std::string uri = icons::image_data::PngDataUri(*icons::image_data::EncodePng(Pattern(256, 256, 9)));
    const double optimizeMs = BestMs(5, [&] {
        if (!web_images::OptimizeIconImage(uri)) std::puts("optimisation failed");
    });
    const std::vector<std::uint8_t> svgBytes(svg.begin(), svg.end());
    const double svgMs = BestMs(10, [&] {
        if (!web_images::DecodeWebsiteIcon(svgBytes, {})) std::puts("svg failed");
    });
    std::printf("decode and rank 40 icons: %.1f ms (budget 200)\n", rankMs);
    std::printf("optimize a 256x256 icon: %.1f ms (budget 60)\n", optimizeMs);
    std::printf("render an SVG at 512: %.1f ms (budget 20)\n", svgMs);
    return rankMs < 200 && optimizeMs < 60 && svgMs < 20 ? 0 : 1;
}
