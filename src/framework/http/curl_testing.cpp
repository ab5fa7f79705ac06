#include "framework/http/curl_testing.h"

namespace pinnacove::framework::http::testing {

Result<std::shared_ptr<Client>> MakeCurlClientForTests(ClientOptions options, CurlTestOverrides overrides) {
    return detail::MakeCurlClientWith(std::move(options), &overrides);
}

}  // namespace pinnacove::framework::http::testing
