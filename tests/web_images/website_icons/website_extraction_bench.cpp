// Benchmark, not a test: whole `extract_website_icon` calls against the stand-in website
// (tests/support/http_peer.py) that end in 40 candidate fetches, in two shapes of site:
//   declared: a page with icon links, a manifest and a browserconfig file, besides the
//             well-known paths;
//   scanned:  a page that declares nothing, so its 4 stylesheets and 3 scripts are fetched
//             and searched for logos.
// Image decoding is left out of the timed calls: the decoder behind the pipeline's interface
// is replaced by one that reads a PNG's header only (ranking and PNG encoding still run). Real
// decoding of the same 40 pictures is timed on its own, and one real call of each shape is
// shown beside it. Prints each run, the medians and the goal (1 s); exits 1 when a median
// misses it. Run under the peer's wrapper in a Release build (scripts/bench-website-icons).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/image_data/base64.h"
#include "library/image_data/png_encode.h"
#include "support/http_peer.h"
#include "web_images/website_icons/website_icon_extraction.h"

namespace {

namespace http = pinnacove::framework::http;
namespace wi = pinnacove::web_images;
using nlohmann::json;
using pinnacove::icons::image_data::Image;
using pinnacove::testing::HttpPeer;

constexpr std::size_t kCandidates = 40;
constexpr double kGoalMs = 1000;
constexpr int kRuns = 7;

std::string N(std::size_t i) {
    return std::to_string(i);
}

// A drawn icon (a disc over a gradient) so that bodies have realistic sizes.
std::vector<std::uint8_t> IconPng(std::int32_t side, std::uint32_t seed) {
    Image image;
    image.width = image.height = side;
    image.pixels.resize(static_cast<std::size_t>(side) * side * 4);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * side + x) * 4];
            const std::int32_t dx = x - side / 2, dy = y - side / 2;
            p[0] = static_cast<std::uint8_t>(x * 255 / side + seed * 13);
            p[1] = static_cast<std::uint8_t>(y * 255 / side + seed * 7);
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed);
            p[3] = dx * dx + dy * dy < side * side / 4 ? 255 : 0;
        }
    return *pinnacove::icons::image_data::EncodePng(image);
}

// Reads the sides from a PNG's header and makes a record with a tiny picture of its own
// colour; everything else about the pipeline stays real.
std::optional<wi::DecodedWebsiteIcon> HeaderOnlyDecode(std::span<const std::uint8_t> bytes,
                                                       const wi::IconCandidate& candidate) {
    if (bytes.size() < 24 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return std::nullopt;
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
    };
    wi::DecodedWebsiteIcon icon;
    icon.order = candidate.order;
    icon.declaredSize = candidate.declaredSize;
    icon.kind = candidate.kind;
    icon.minSide = std::min(be32(16), be32(20));
    icon.maxSide = std::max(be32(16), be32(20));
    icon.aspectPermille = static_cast<std::uint16_t>(icon.maxSide ? icon.minSide * 1000ull / icon.maxSide : 0);
    icon.quality = icon.minSide >= 128 ? 2 : icon.minSide >= 48 ? 1 : 0;
    icon.image.width = icon.image.height = 2;
    icon.image.pixels.assign(16, static_cast<std::uint8_t>(candidate.order));
    for (std::size_t i = 3; i < 16; i += 4) icon.image.pixels[i] = 255;
    return icon;
}

struct Site {
    std::string name;
    std::string start;                    // the typed address
    std::map<std::string, json> routes;   // path -> route script
    std::vector<std::string> imagePaths;  // every picture the site serves
};

json TextRoute(const std::string& path, const std::string& body, const std::string& type) {
    return {{"path", path}, {"body", body}, {"headers", json::array({json::array({"Content-Type", type})})}};
}

// Filler that makes the page a realistic few hundred KiB of markup around the declarations.
std::string Filler(std::size_t sections) {
    std::string s;
    for (std::size_t n = 0; n < sections; ++n) {
        s += "<section class=feed><div><div><div>";
        for (int c = 0; c < 5; ++c)
            s += "<article><a href='/a/" + N(n * 5 + c) + "'><img src='/t/" + N(n * 5 + c) +
                 ".jpg' width=240 height=135 alt=thumb></a><h3>Headline " + N(n) +
                 "</h3><p>Text of a card in a long feed of cards, with <b>some</b> markup.</p></article>";
        s += "</div></div></div></section>";
    }
    return s;
}

void AddPicture(Site& site, const std::string& path, std::int32_t side, std::uint32_t seed) {
    const std::vector<std::uint8_t> png = IconPng(side, seed);
    site.routes[path] = {{"path", path},
                         {"body_base64", pinnacove::icons::image_data::EncodeBase64(png)},
                         {"headers", json::array({json::array({"Content-Type", "image/png"})})}};
    site.imagePaths.push_back(path);
}

const std::int32_t kSides[] = {16, 32, 48, 64, 96, 128, 152, 180, 192, 256};

// The well-known paths of the origin are candidates of every page; serve them all.
void AddWellKnown(Site& site) {
    const char* paths[] = {"/favicon.svg",
                           "/android-chrome-512x512.png",
                           "/android-chrome-192x192.png",
                           "/apple-touch-icon.png",
                           "/mstile-150x150.png",
                           "/safari-pinned-tab.svg",
                           "/favicon-96x96.png",
                           "/favicon.png",
                           "/favicon.ico",
                           "/logo.svg",
                           "/logo.png"};
    std::uint32_t seed = 100;
    for (const char* path : paths) AddPicture(site, path, 64, seed++);
}

Site DeclaredSite() {
    Site site{"declared", "/declared/", {}, {}};
    std::string page = "<!DOCTYPE html><html><head><title>Declared</title>";
    for (int i = 0; i < 24; ++i) {
        const std::int32_t side = kSides[i % 10];
        page += "<link rel=icon sizes=" + N(side) + "x" + N(side) + " href=/d/icon-" + N(i) + ".png>";
        AddPicture(site, "/d/icon-" + N(i) + ".png", side, i);
    }
    page += "<link rel=apple-touch-icon sizes=180x180 href=/d/apple.png>";
    AddPicture(site, "/d/apple.png", 180, 50);
    page += "<link rel=manifest href=/d/app.webmanifest><meta name=msapplication-config content=/d/tiles.xml>";
    page += "<meta property=og:image content=/d/og.png></head><body>" + Filler(600) + "</body></html>";
    AddPicture(site, "/d/og.png", 256, 51);
    json icons = json::array();
    for (int i = 0; i < 8; ++i) {
        const std::int32_t side = kSides[(i + 3) % 10];
        icons.push_back({{"src", "/d/m-" + N(i) + ".png"}, {"sizes", N(side) + "x" + N(side)}, {"purpose", "any"}});
        AddPicture(site, "/d/m-" + N(i) + ".png", side, 60 + i);
    }
    site.routes["/d/app.webmanifest"] = TextRoute(
        "/d/app.webmanifest", json{{"name", "Declared"}, {"icons", icons}}.dump(), "application/manifest+json");
    std::string tiles = "<?xml version=\"1.0\"?><browserconfig><msapplication><tile>";
    for (const char* tile : {"square70x70logo", "square150x150logo", "wide310x150logo", "square310x310logo"}) {
        tiles += "<" + std::string(tile) + " src=\"/d/" + tile + ".png\"/>";
        AddPicture(site, "/d/" + std::string(tile) + ".png", 150, 70);
    }
    tiles += "</tile></msapplication></browserconfig>";
    site.routes["/d/tiles.xml"] = TextRoute("/d/tiles.xml", tiles, "application/xml");
    site.routes["/declared/"] = TextRoute("/declared/", page, "text/html; charset=utf-8");
    AddWellKnown(site);
    return site;
}

Site ScannedSite() {
    Site site{"scanned", "/scanned/", {}, {}};
    std::string page = "<!DOCTYPE html><html><head><title>Scanned</title>";
    for (int s = 0; s < 4; ++s) {
        page += "<link rel=stylesheet href=/s/style-" + N(s) + ".css>";
        std::string css;
        for (int r = 0; r < 3000; ++r) css += ".c" + N(r) + " a{color:#" + N(100000 + r) + ";padding:2px 4px;margin:0}";
        for (int l = 0; l < 8; ++l) {
            const std::string path = "/s/logo-" + N(s) + "-" + N(l) + ".png";
            css += ".brand-logo-" + N(l) + "{background-image:url(" + path + ")}";
            AddPicture(site, path, kSides[(s + l) % 10], s * 8 + l);
        }
        site.routes["/s/style-" + N(s) + ".css"] = TextRoute("/s/style-" + N(s) + ".css", css, "text/css");
    }
    for (int j = 0; j < 3; ++j) {
        page += "<script src=/s/app-" + N(j) + ".js></script>";
        std::string js = "(function(){var state={";
        for (int k = 0; k < 4000; ++k) {
            const std::string key = N(k);
            js += "k" + key + ":{id:" + key + ",name:\"item " + key + "\"},";
        }
        js += "};";
        for (int l = 0; l < 4; ++l) {
            const std::string path = "/s/js/app-icon-" + N(j) + "-" + N(l) + ".png";
            js += "var i" + N(l) + "=\"" + path + "\";";
            AddPicture(site, path, kSides[(j + l + 5) % 10], 40 + j * 4 + l);
        }
        js += "})();";
        site.routes["/s/app-" + N(j) + ".js"] = TextRoute("/s/app-" + N(j) + ".js", js, "text/javascript");
    }
    page += "</head><body>" + Filler(600) + "</body></html>";
    site.routes["/scanned/"] = TextRoute("/scanned/", page, "text/html; charset=utf-8");
    AddWellKnown(site);
    return site;
}

bool IsPicture(const std::string& path) {
    for (const char* end : {".png", ".svg", ".ico"})
        if (path.ends_with(end)) return true;
    return false;
}

struct Timed {
    double ms = 0;
    std::size_t requests = 0, pictures = 0, icons = 0;
    std::string error;
};

Timed RunOnce(HttpPeer& peer, const Site& site, wi::WebsiteIconSettings settings) {
    const std::size_t before = peer.Log().size();
    const auto start = std::chrono::steady_clock::now();
    auto result = wi::ExtractWebsiteIconBlocking(peer.HttpUrl(site.start), std::move(settings));
    Timed timed;
    timed.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!result) {
        timed.error = result.error();
        return timed;
    }
    timed.icons = result->icons.size();
    const auto log = peer.Log();
    for (std::size_t i = before; i < log.size(); ++i) {
        ++timed.requests;
        if (IsPicture(log[i].path)) ++timed.pictures;
    }
    return timed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    HttpPeer peer;
    std::string why;
    if (!HttpPeer::Find(peer, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    wi::WebsiteIconSettings base;
    base.services.googleEndpoint = peer.HttpUrl("/s2/favicons");
    base.services.duckDuckGoPrefix = peer.HttpUrl("/ip3/");
    // The stand-in lives on loopback; treat it as the public site it plays.
    base.classify = [](const http::IpAddress&) { return http::AddressClass::Public; };
    wi::WebsiteIconSettings stubbed = base;
    stubbed.decode = HeaderOnlyDecode;

    bool met = true;
    peer.Reset();
    const Site sites[] = {DeclaredSite(), ScannedSite()};
    for (const Site& site : sites)
        for (const auto& [path, route] : site.routes) peer.Route(route);

    for (const Site& site : sites) {
        std::vector<double> times;
        for (int run = 0; run <= kRuns; ++run) {
            const Timed t = RunOnce(peer, site, stubbed);
            if (!t.error.empty() || t.pictures != kCandidates || t.icons != wi::kMaxRankedIcons) {
                std::fprintf(stderr, "%s: unexpected call: %s, %zu pictures requested, %zu icons\n", site.name.c_str(),
                             t.error.c_str(), t.pictures, t.icons);
                return 2;
            }
            // The first call also compiles the shared expressions and warms the peer.
            std::printf("%s run %d: %.1f ms, %zu requests (%zu pictures), %zu icons%s\n", site.name.c_str(), run, t.ms,
                        t.requests, t.pictures, t.icons, run == 0 ? " (warm-up)" : "");
            if (run > 0) times.push_back(t.ms);
        }
        const double median = Median(times);
        met = met && median < kGoalMs;
        const Timed real = RunOnce(peer, site, base);
        std::printf(
            "%s: extraction with 40 candidates, decoding left out: median %.1f ms, worst %.1f ms (goal %.0f ms): "
            "%s; with real decoding %.1f ms\n",
            site.name.c_str(), median, *std::max_element(times.begin(), times.end()), kGoalMs,
            median < kGoalMs ? "met" : "MISSED", real.ms);
    }

    // Real decoding of the pictures one call fetches, on its own.
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const std::string& path : sites[0].imagePaths) {
        if (bodies.size() == kCandidates) break;
        auto bytes = pinnacove::icons::image_data::DecodeBase64Strict(
            sites[0].routes.at(path)["body_base64"].get<std::string>());
        bodies.push_back(std::move(bytes).value());
    }
    std::vector<double> decodes;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t decoded = 0;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            decoded += wi::DecodeWebsiteIcon(bodies[i], {"", i, 0, 4}).has_value();
        decodes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (decoded != bodies.size()) std::fprintf(stderr, "only %zu of %zu decoded\n", decoded, bodies.size());
    }
    std::printf("decoding alone, %zu pictures of 16 to 256 px: median %.1f ms (no goal; not in the figures above)\n",
                bodies.size(), Median(decodes));
    return met ? 0 : 1;
}
