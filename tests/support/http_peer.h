#pragma once
// The C++ side of the stand-in HTTP peer (tests/support/http_peer.py): where it listens, its
// test CA files, and its control calls. Tests run under the peer's wrapper, which sets
// PINNACOVE_HTTP_PEER.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pinnacove::testing {

struct LoggedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string local;  // the peer address that received it: 127.0.0.1, or 127.0.0.2 (PrivateUrl)
    std::string Header(const std::string& name) const;  // the first value, "" when absent
    bool HasHeader(const std::string& name) const;
};

class HttpPeer {
public:
    // False (with the reason) when the tests do not run under the peer's wrapper.
    static bool Find(HttpPeer& peer, std::string& why);

    std::string HttpUrl(const std::string& path) const;
    std::string HttpsUrl(const std::string& host, const std::string& path) const;
    // The plain HTTP listener on 127.0.0.2, which tests treat as a private-network address.
    std::string PrivateUrl(const std::string& path) const;
    int HttpPort() const { return m_http; }
    int HttpsPort() const { return m_https; }
    int SilentPort() const { return m_silent; }                   // accepts, never answers
    const std::string& CaFile() const { return m_ca; }            // signs the HTTPS peer's certificate
    const std::string& OtherCaFile() const { return m_otherCa; }  // signs nothing the peer shows

    void Reset() const;
    void Route(const nlohmann::json& script) const;  // {"path": ..., ...}
    std::vector<LoggedRequest> Log() const;

private:
    std::string Control(const std::string& method, const std::string& path, const std::string& body) const;
    int m_control = 0, m_http = 0, m_https = 0, m_silent = 0, m_private = 0;
    std::string m_ca, m_otherCa;
};

}  // namespace pinnacove::testing
