#pragma once
// The libcurl client: every transfer of the process runs on one driver thread that owns a
// curl multi handle, while each client keeps connections of its own (none is reused across
// clients, and all close when the client goes); coroutines await their transfer's events, and cancelling a request's
// token wakes its transfer at once. Only http and https, also for redirects; TLS is always
// verified (the system store on Windows, OpenSSL's default roots natively); no content
// encoding is asked for or decoded; never verbose.
#include <memory>

#include "base/result.h"
#include "framework/http/http_client.h"

namespace pinnacove::framework::http {

// Builds a client; the error is libcurl's text when it cannot be set up.
Result<std::shared_ptr<Client>> MakeCurlClient(ClientOptions options);

namespace detail {
// What only test builds may add (see curl_testing.h): an extra CA file and fixed name
// resolutions. The shipped configuration has no way to set them.
struct CurlTestOverrides {
    std::string caFile;
    std::vector<std::string> resolve;    // "host:port:address"
    std::vector<std::string> connectTo;  // "host:port:connect-host:connect-port"
};
Result<std::shared_ptr<Client>> MakeCurlClientWith(ClientOptions options, const CurlTestOverrides* overrides);
}  // namespace detail

}  // namespace pinnacove::framework::http
