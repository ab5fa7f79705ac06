#pragma once
// Test builds only (library pinnacove_http_testing, never linked into the executable): a curl
// client that also trusts a test CA file and maps names to loopback addresses.
#include "framework/http/curl_client.h"

namespace pinnacove::framework::http::testing {

using detail::CurlTestOverrides;
Result<std::shared_ptr<Client>> MakeCurlClientForTests(ClientOptions options, CurlTestOverrides overrides);

}  // namespace pinnacove::framework::http::testing
