#pragma once
// LoopbackServer: serves the embedded pages and the command channel to the web view over
// 127.0.0.1. Each window gets a random token; its page lives under /w/<token>/ and its
// WebSocket at /w/<token>/ipc, so a connection is bound to exactly one window label and
// nothing on the machine can reach the commands without the token. The Host header and
// the WebSocket Origin must name this server, which shuts out DNS-rebinding and other
// sites' pages. Runs on the io_context's threads; every public call is thread-safe.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "base/result.h"
#include "framework/asset_table.h"
#include "framework/invoke.h"

namespace pinnacove::framework {

struct LoopbackServerOptions {
    // How long a plain HTTP connection may take to bring its next request, and then how long
    // the answer to it may take to leave.
    std::chrono::milliseconds httpTimeout = std::chrono::seconds(30);
    // How much may wait to be written to one page's socket. A page that falls further behind
    // (its renderer hung, say) has its socket cut instead of the back end's memory growing
    // without end; the page opens a new one. A single message larger than this still goes.
    std::size_t socketBacklogBytes = std::size_t{256} * 1024 * 1024;
};

class LoopbackServer {
public:
    struct Handlers {
        // A page called a command. Called on a server thread.
        std::function<void(InvokeRequest, Responder)> invoke;
        // A page emitted an event; `target` is a window label or empty for every window.
        std::function<void(const std::string& sourceLabel, const std::string& event, const std::string& payloadJson,
                           const std::optional<std::string>& target)>
            emit;
    };

    static Result<std::shared_ptr<LoopbackServer>> Start(boost::asio::io_context& io, AssetTable assets,
                                                         Handlers handlers, LoopbackServerOptions options = {});
    virtual ~LoopbackServer() = default;

    virtual std::uint16_t Port() const noexcept = 0;
    // Binds a fresh token to `label` (replacing an earlier one) and gives the page address
    // prefix "http://127.0.0.1:<port>/w/<token>/".
    virtual Result<std::string> OpenWindow(const std::string& label) = 0;
    // Revokes the label's token and closes its connections.
    virtual void CloseWindow(const std::string& label) = 0;
    // Sends an event to every connected page that listens to it, or only to `targetLabel`.
    virtual void Emit(const std::string& event, const std::string& payloadJson,
                      const std::optional<std::string>& targetLabel) = 0;
    virtual void Stop() = 0;
};

}  // namespace pinnacove::framework
