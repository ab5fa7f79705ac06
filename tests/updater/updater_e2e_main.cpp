// A test build of the program for the end-to-end update tests: the shipped program with the
// updater pointed at a stand-in release host. Everything comes from the environment, so the
// specs choose the endpoint, the key and the waits per run:
//   PINNACOVE_TEST_UPDATER_ENDPOINTS  manifest URLs separated by ";"
//   PINNACOVE_TEST_UPDATER_PUBKEY     base64 text of the minisign public key file
//   PINNACOVE_TEST_CA_FILE            a CA the HTTPS host's certificate is signed by
//   PINNACOVE_TEST_RESOLVE            "host:port:address" entries separated by ";"
//   PINNACOVE_TEST_UPDATE_DELAY_MS    the start-up check's delay (default 15000)
// Never installed: it lives beside pinnacove.exe in the build folder only.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/plugin_settings.h"
#include "framework/embedded_assets.h"
#include "framework/http/curl_testing.h"
#include "main/run.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace pinnacove;
    auto context = updater::CreateSystemUpdaterContext(
        config::MakePluginSettings(Env("PINNACOVE_TEST_UPDATER_ENDPOINTS"), Env("PINNACOVE_TEST_UPDATER_PUBKEY")));
    framework::http::testing::CurlTestOverrides overrides{Env("PINNACOVE_TEST_CA_FILE"),
                                                          SplitList(Env("PINNACOVE_TEST_RESOLVE"))};
    context->makeClient = [overrides](framework::http::ClientOptions options) {
        return framework::http::testing::MakeCurlClientForTests(std::move(options), overrides);
    };
    if (const std::string delay = Env("PINNACOVE_TEST_UPDATE_DELAY_MS"); !delay.empty()) {
        context->startupDelay = std::chrono::milliseconds(std::strtol(delay.c_str(), nullptr, 10));
    }
    return program::Run(framework::EmbeddedAssets(), program::RunOverrides{context});
}
