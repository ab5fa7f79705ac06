#pragma once
// The C++ side of the stand-in model provider (tests/support/model_peer.py): where it
// listens and its control calls. Tests run under the peer's wrapper, which sets
// PINNACOVE_MODEL_PEER.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/http_peer.h"

namespace pinnacove::testing {

class ModelPeer {
public:
    // False (with the reason) when the tests do not run under the peer's wrapper.
    static bool Find(ModelPeer& peer, std::string& why);

    // http://127.0.0.1:<port><run><path>, where <run> names the run since the last Reset.
    std::string BaseUrl(const std::string& path = "") const;
    std::string SilentBaseUrl() const;  // accepts, never answers

    // Empties the peer and starts a new run: a request that an earlier test had sent, or
    // cancelled on its way, and that reaches the peer late carries the earlier run's path and
    // is left out of Log.
    void Reset() const;
    void SetKey(const std::string& key) const;
    // Request i for `model` gets replies[i], the last one once they run out.
    void Script(const std::string& model, const nlohmann::json& replies) const;
    // The requests of this run, with their paths as the client wrote them after the base URL's run.
    std::vector<LoggedRequest> Log() const;

private:
    std::string Control(const std::string& method, const std::string& path, const std::string& body) const;
    int m_control = 0, m_http = 0, m_silent = 0;
    mutable std::string m_run;
};

}  // namespace pinnacove::testing
