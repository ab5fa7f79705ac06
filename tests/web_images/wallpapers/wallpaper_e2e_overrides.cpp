// Linked only into the end-to-end test build of the program (pinnacove-wallpaper-e2e.exe), never
// into pinnacove.exe: before the first wallpaper request, the wallpaper client is made to
// trust the stand-in's CA and to map listed host names to it, from two variables of the test's
// environment: PINNACOVE_E2E_WALLPAPER_CA (a PEM file) and PINNACOVE_E2E_WALLPAPER_RESOLVE
// ("host:port:address" entries separated by ";").
#include <cstdlib>
#include <string>

#include "framework/http/curl_testing.h"
#include "web_images/wallpapers/wallpaper_client.h"

namespace {

namespace http = pinnacove::framework::http;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const bool kInstalled = [] {
    http::testing::CurlTestOverrides overrides;
    overrides.caFile = Variable("PINNACOVE_E2E_WALLPAPER_CA");
    const std::string entries = Variable("PINNACOVE_E2E_WALLPAPER_RESOLVE");
    for (std::size_t at = 0; at < entries.size();) {
        const std::size_t end = std::min(entries.find(';', at), entries.size());
        if (end > at) overrides.resolve.push_back(entries.substr(at, end - at));
        at = end + 1;
    }
    pinnacove::web_images::testing::UseProcessWallpaperClientFactory([overrides](http::ClientOptions options) {
        return http::testing::MakeCurlClientForTests(std::move(options), overrides);
    });
    return true;
}();

}  // namespace
