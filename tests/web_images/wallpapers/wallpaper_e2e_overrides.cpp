// Linked only into the end-to-end test build of the program (pinnacove-wallpaper-e2e.exe), never
// into pinnacove.exe: before the first wallpaper request, the wallpaper client is made to
// trust the stand-in's CA and to map listed host names to it, from two variables of the test's
// environment: PINNACOVE_E2E_WALLPAPER_CA (a PEM file), PINNACOVE_E2E_WALLPAPER_RESOLVE
// ("host:port:address" entries separated by ";") and PINNACOVE_E2E_WALLPAPER_CONNECT_TO
// ("host:port:address:port" entries, for addresses the page builds without a port, which must
// reach a stand-in listening on another one).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/http/curl_testing.h"
#include "web_images/wallpapers/wallpaper_client.h"

namespace {

namespace http = pinnacove::framework::http;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> Entries(const char* name) {
    const std::string entries = Variable(name);
    std::vector<std::string> out;
    for (std::size_t at = 0; at < entries.size();) {
        const std::size_t end = std::min(entries.find(';', at), entries.size());
        if (end > at) out.push_back(entries.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

const bool kInstalled = [] {
    http::testing::CurlTestOverrides overrides;
    overrides.caFile = Variable("PINNACOVE_E2E_WALLPAPER_CA");
    overrides.resolve = Entries("PINNACOVE_E2E_WALLPAPER_RESOLVE");
    overrides.connectTo = Entries("PINNACOVE_E2E_WALLPAPER_CONNECT_TO");
    pinnacove::web_images::testing::UseProcessWallpaperClientFactory([overrides](http::ClientOptions options) {
        return http::testing::MakeCurlClientForTests(std::move(options), overrides);
    });
    return true;
}();

}  // namespace
