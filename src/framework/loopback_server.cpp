#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include "framework/loopback_server.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "base/random.h"
#include "base/text_encoding.h"
#include "framework/json_text.h"

namespace pinnacove::framework {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;

constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;  // icon images travel as base64
// Answers at least this large get a "[timing]" line on standard error: how long building the
// frame, waiting for the socket and the write itself took.
constexpr std::size_t kTimedAnswerBytes = 1024 * 1024;
// A page that offers to fetch large answers gets answers at least this large as a single-use
// address instead of one huge socket message: Chromium takes a long HTTP body off the socket
// faster than a WebSocket message of the same size.
constexpr std::size_t kFetchedAnswerBytes = 1024 * 1024;
static_assert(kFetchedAnswerBytes >= kTimedAnswerBytes, "a held answer takes its command name from its timing");
// An answer the page has not fetched by then is dropped (its page went away mid-call).
constexpr auto kHeldAnswerLifetime = std::chrono::seconds(60);
constexpr std::string_view kAnswersPath = "answers/";

using SteadyClock = std::chrono::steady_clock;

std::int64_t MillisBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

struct ParsedTarget {
    std::string token;
    std::string rest;  // path after the token, without query
};

std::optional<ParsedTarget> ParseTarget(std::string_view target) {
    constexpr std::string_view kPrefix = "/w/";
    if (target.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    target.remove_prefix(kPrefix.size());
    const std::size_t query = target.find_first_of("?#");
    if (query != std::string_view::npos) target = target.substr(0, query);
    const std::size_t slash = target.find('/');
    if (slash == std::string_view::npos) return ParsedTarget{std::string(target), ""};
    return ParsedTarget{std::string(target.substr(0, slash)), std::string(target.substr(slash + 1))};
}

class ServerImpl;

// A large answer waiting for its page to fetch it.
struct HeldAnswer {
    std::string token;      // the only page address prefix that may fetch it
    std::uint64_t session;  // the socket it was called over; dropped when that closes
    std::string command;    // for the timing line
    std::string body;
    SteadyClock::time_point held;
    SteadyClock::time_point expires;
};

// One page's command channel. All members are touched only on the session's strand.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(tcp::socket socket, std::string label, std::string token, std::uint64_t serial,
              std::weak_ptr<ServerImpl> server, std::size_t backlogLimit)
        : m_ws(std::move(socket)),
          m_label(std::move(label)),
          m_token(std::move(token)),
          m_serial(serial),
          m_server(std::move(server)),
          m_backlogLimit(backlogLimit) {}

    void Run(http::request<http::string_body> request);
    void Deliver(const std::string& event, const std::string& frame);
    void Send(std::string frame);
    void Close();

    // A large answer's moments, for its timing line.
    struct AnswerTiming {
        std::string command;
        SteadyClock::time_point called;
        SteadyClock::time_point answered;
        SteadyClock::time_point built;
        SteadyClock::time_point writing;
    };
    // An answer goes out as its head, the command's own JSON text and the closing brace in one
    // gathered write, so that a long answer is never copied into a frame of its own.
    void SendAnswer(std::string head, std::string value, std::optional<AnswerTiming> timing);
    const std::string& Label() const { return m_label; }

private:
    void ReadNext();
    void OnMessage(std::string text);
    void AnswerUnreadableCall(std::string_view text, const std::string& error);
    void WriteNext();
    void Answer(const std::string& idText, bool ok, std::string value, bool fetchLarge,
                std::optional<AnswerTiming> timing);
    void Ended();

    websocket::stream<beast::tcp_stream> m_ws;
    beast::flat_buffer m_buffer;
    struct Outgoing {
        std::string frame;  // a whole message, or an answer's head
        std::string value;  // an answer's value
        bool answer = false;
        std::optional<AnswerTiming> timing;

        std::size_t Size() const { return frame.size() + value.size() + (answer ? 1 : 0); }
    };
    void Queue(Outgoing message);

    std::deque<Outgoing> m_outbox;
    std::size_t m_outboxBytes = 0;
    std::set<std::string, std::less<>> m_listening;
    std::string m_label;
    std::string m_token;
    std::uint64_t m_serial;
    std::weak_ptr<ServerImpl> m_server;
    std::size_t m_backlogLimit;
    bool m_closed = false;
};

class ServerImpl final : public LoopbackServer, public std::enable_shared_from_this<ServerImpl> {
public:
    ServerImpl(asio::io_context& io, AssetTable assets, Handlers handlers, LoopbackServerOptions options)
        : m_io(io),
          m_acceptor(asio::make_strand(io)),
          m_assets(assets),
          m_handlers(std::move(handlers)),
          m_options(options) {}

    Status Listen() {
        beast::error_code ec;
        const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
        m_acceptor.open(endpoint.protocol(), ec);
        if (!ec) m_acceptor.bind(endpoint, ec);
        if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) return Err("Failed to listen on 127.0.0.1: " + ec.message());
        m_port = m_acceptor.local_endpoint().port();
        m_origin = "http://127.0.0.1:" + std::to_string(m_port);
        m_host = "127.0.0.1:" + std::to_string(m_port);
        // Pages load code, styles and data only from this server and talk only to its socket.
        // Scripts from the back end arrive over the page's own authenticated socket and run
        // through eval, hence 'unsafe-eval'; inline and foreign scripts stay blocked.
        m_csp =
            "default-src 'self'; script-src 'self' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; media-src 'self' data: blob:; font-src 'self' data:; "
            "connect-src 'self' ws://" +
            m_host +
            "; worker-src 'self' blob:; object-src 'none'; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
        Accept();
        return {};
    }

    std::uint16_t Port() const noexcept override { return m_port; }
    const std::string& ContentSecurityPolicy() const noexcept { return m_csp; }

    Result<std::string> OpenWindow(const std::string& label) override {
        auto token = RandomHex(16);
        if (!token) return std::move(token).takeError();
        std::lock_guard lock(m_mutex);
        std::erase_if(m_tokens, [&](const auto& entry) { return entry.second == label; });
        m_tokens[*token] = label;
        return m_origin + "/w/" + *token + "/";
    }

    void CloseWindow(const std::string& label) override {
        std::vector<std::shared_ptr<WsSession>> closing;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_tokens, [&](const auto& entry) { return entry.second == label; });
            std::erase_if(m_held, [&](const auto& entry) { return !m_tokens.contains(entry.second.token); });
            closing = LiveSessionsLocked();
        }
        for (auto& session : closing) {
            if (session->Label() == label) session->Close();
        }
    }

    void Emit(const std::string& event, const std::string& payloadJson,
              const std::optional<std::string>& targetLabel) override {
        // A text frame that is not UTF-8 makes the browser fail the whole socket, not the one
        // message, and every page listening would lose its channel.
        const std::string frame =
            R"({"kind":"event","event":)" + JsonString(event) + R"(,"payload":)" + ValidUtf8(payloadJson) + "}";
        std::vector<std::shared_ptr<WsSession>> sessions;
        {
            std::lock_guard lock(m_mutex);
            sessions = LiveSessionsLocked();
        }
        for (auto& session : sessions) {
            if (!targetLabel || session->Label() == *targetLabel) session->Deliver(event, frame);
        }
    }

    void Stop() override {
        asio::post(m_acceptor.get_executor(), [self = shared_from_this()] {
            beast::error_code ec;
            self->m_acceptor.close(ec);
        });
        std::vector<std::shared_ptr<WsSession>> sessions;
        {
            std::lock_guard lock(m_mutex);
            sessions = LiveSessionsLocked();
            m_tokens.clear();
            m_held.clear();
        }
        for (auto& session : sessions) session->Close();
    }

    std::optional<std::string> LabelForToken(const std::string& token) {
        std::lock_guard lock(m_mutex);
        const auto it = m_tokens.find(token);
        if (it == m_tokens.end()) return std::nullopt;
        return it->second;
    }

    std::uint64_t NextSessionSerial() {
        std::lock_guard lock(m_mutex);
        return ++m_lastSerial;
    }

    // Keeps an answer for one fetch by the page of `token` over session `serial`; gives the
    // answer's id, or nothing when no id could be made (the answer then goes inline).
    // `body` is taken only when an id is given.
    std::optional<std::string> HoldAnswer(const std::string& token, std::uint64_t serial, std::string command,
                                          std::string& body) {
        auto id = RandomHex(16);
        if (!id) return std::nullopt;
        const auto now = SteadyClock::now();
        std::lock_guard lock(m_mutex);
        std::erase_if(m_held, [&](const auto& entry) { return entry.second.expires <= now; });
        m_held[*id] = HeldAnswer{token, serial, std::move(command), std::move(body), now, now + kHeldAnswerLifetime};
        return std::move(id).value();
    }

    // Hands out a held answer once: it is gone from the store before its first byte is sent.
    std::optional<HeldAnswer> TakeAnswer(const std::string& token, const std::string& id) {
        std::lock_guard lock(m_mutex);
        const auto it = m_held.find(id);
        if (it == m_held.end()) return std::nullopt;
        // Another window's id is refused without being spent: the right page can still fetch it.
        if (it->second.token != token) return std::nullopt;
        HeldAnswer held = std::move(it->second);
        m_held.erase(it);
        if (held.expires <= SteadyClock::now()) return std::nullopt;
        return held;
    }

    void DropAnswers(std::uint64_t serial) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_held, [&](const auto& entry) { return entry.second.session == serial; });
    }

    void AddSession(const std::shared_ptr<WsSession>& session) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_sessions, [](const auto& weak) { return weak.expired(); });
        m_sessions.push_back(session);
    }

    const std::string& Origin() const { return m_origin; }
    const std::string& Host() const { return m_host; }
    const AssetTable& Assets() const { return m_assets; }
    const Handlers& GetHandlers() const { return m_handlers; }
    std::chrono::milliseconds HttpTimeout() const { return m_options.httpTimeout; }
    std::size_t SocketBacklogBytes() const { return m_options.socketBacklogBytes; }

private:
    std::vector<std::shared_ptr<WsSession>> LiveSessionsLocked() {
        std::vector<std::shared_ptr<WsSession>> live;
        for (auto& weak : m_sessions) {
            if (auto session = weak.lock()) live.push_back(std::move(session));
        }
        return live;
    }

    void Accept();

    asio::io_context& m_io;
    tcp::acceptor m_acceptor;
    AssetTable m_assets;
    Handlers m_handlers;
    LoopbackServerOptions m_options;
    std::uint16_t m_port = 0;
    std::string m_csp;
    std::string m_origin;
    std::string m_host;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_tokens;  // token -> window label
    std::vector<std::weak_ptr<WsSession>> m_sessions;
    std::uint64_t m_lastSerial = 0;
    std::map<std::string, HeldAnswer> m_held;  // answer id -> answer
};

// Serves plain HTTP requests on one connection until it upgrades or closes.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, std::shared_ptr<ServerImpl> server)
        : m_stream(std::move(socket)), m_server(std::move(server)) {}

    void Start() { ReadRequest(); }

private:
    void ReadRequest() {
        m_request = {};
        m_stream.expires_after(m_server->HttpTimeout());
        http::async_read(m_stream, m_buffer, m_request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) self->Handle();
        });
    }

    void Handle() {
        // Exactly one Host and, for the socket, one Origin: with two, a proxy or the page's
        // side could act on the other value than the one checked here.
        if (m_request.count(http::field::host) != 1 || View(m_request[http::field::host]) != m_server->Host()) {
            return Reply(http::status::forbidden, "Forbidden host");
        }
        const auto target = ParseTarget(View(m_request.target()));
        const auto label = target ? m_server->LabelForToken(target->token) : std::nullopt;
        if (!label) return Reply(http::status::not_found, "Not found");

        if (websocket::is_upgrade(m_request)) {
            if (target->rest != "ipc") return Reply(http::status::not_found, "Not found");
            if (m_request.count(http::field::origin) != 1 ||
                View(m_request[http::field::origin]) != m_server->Origin()) {
                return Reply(http::status::forbidden, "Forbidden origin");
            }
            m_stream.expires_never();
            auto session =
                std::make_shared<WsSession>(m_stream.release_socket(), *label, target->token,
                                            m_server->NextSessionSerial(), m_server, m_server->SocketBacklogBytes());
            session->Run(std::move(m_request));
            return;
        }
        if (target->rest.rfind(kAnswersPath, 0) == 0) return ServeAnswer(target->token, target->rest);
        if (m_request.method() != http::verb::get && m_request.method() != http::verb::head) {
            return Reply(http::status::method_not_allowed, "Method not allowed");
        }
        const std::string path = target->rest.empty() ? "index.html" : target->rest;
        auto asset = m_server->Assets().Load(path);
        if (!asset) {
            const bool missing = m_server->Assets().Find(path) == nullptr;
            return Reply(missing ? http::status::not_found : http::status::internal_server_error, asset.error());
        }
        auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, m_request.version());
        response->set(http::field::content_type, beast::string_view(asset->mimeType.data(), asset->mimeType.size()));
        // Hashed chunks never change; the page itself is revalidated each start.
        response->set(http::field::cache_control,
                      path.rfind("assets/", 0) == 0 ? "private, max-age=31536000, immutable" : "no-store");
        if (m_request.method() != http::verb::head) response->body() = std::move(asset->body);
        Send(std::move(response));
    }

    // A held answer, once, to its own page only. Besides the Host and the token, a browser's
    // own marks must show a same-origin request when it sends them; only GET spends the answer.
    void ServeAnswer(const std::string& token, std::string_view rest) {
        if (m_request.method() != http::verb::get) return Reply(http::status::method_not_allowed, "Method not allowed");
        const auto site = m_request.find("Sec-Fetch-Site");
        if (m_request.count("Sec-Fetch-Site") > 1 ||
            (site != m_request.end() && View(site->value()) != "same-origin")) {
            return Reply(http::status::forbidden, "Forbidden site");
        }
        const auto origin = m_request.find(http::field::origin);
        if (m_request.count(http::field::origin) > 1 ||
            (origin != m_request.end() && View(origin->value()) != m_server->Origin())) {
            return Reply(http::status::forbidden, "Forbidden origin");
        }
        auto held = m_server->TakeAnswer(token, std::string(rest.substr(kAnswersPath.size())));
        if (!held) return Reply(http::status::not_found, "Not found");
        auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, m_request.version());
        response->set(http::field::content_type, "application/json; charset=utf-8");
        response->set(http::field::cache_control, "no-store");
        const std::size_t bytes = held->body.size();
        response->body() = std::move(held->body);
        const auto writing = SteadyClock::now();
        Send(std::move(response), [command = std::move(held->command), heldAt = held->held, writing, bytes] {
            const std::string line = "[timing] ipc answer " + command +
                                     " fetched wait=" + std::to_string(MillisBetween(heldAt, writing)) +
                                     "ms write=" + std::to_string(MillisBetween(writing, SteadyClock::now())) +
                                     "ms bytes=" + std::to_string(bytes) + "\n";
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
        });
    }

    void Reply(http::status status, std::string_view text) {
        auto response = std::make_shared<http::response<http::string_body>>(status, m_request.version());
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = std::string(text);
        Send(std::move(response));
    }

    void Send(std::shared_ptr<http::response<http::string_body>> response, std::function<void()> written = {}) {
        response->set(http::field::server, "Pinnacove");
        // The page address holds the window's token: never hand it to other sites.
        response->set("Referrer-Policy", "no-referrer");
        response->set("X-Content-Type-Options", "nosniff");
        response->set("Content-Security-Policy", m_server->ContentSecurityPolicy());
        response->keep_alive(m_request.keep_alive());
        response->prepare_payload();
        // The stream's deadline is a moment, not a span: left at the one set for reading the
        // request, a request that came late on a kept connection would leave its answer only
        // what remains of that wait.
        m_stream.expires_after(m_server->HttpTimeout());
        http::async_write(m_stream, *response,
                          [self = shared_from_this(), response, written](beast::error_code ec, std::size_t) {
                              if (ec) return;
                              if (written) written();
                              if (response->keep_alive()) {
                                  self->ReadRequest();
                              } else {
                                  beast::error_code ignored;
                                  self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              }
                          });
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::shared_ptr<ServerImpl> m_server;
};

void ServerImpl::Accept() {
    m_acceptor.async_accept(asio::make_strand(m_io),
                            [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                                if (ec == asio::error::operation_aborted || !self->m_acceptor.is_open()) return;
                                if (!ec) {
                                    // Calls and answers are small messages that should leave at once, not wait for
                                    // the peer's acknowledgement of the previous one.
                                    beast::error_code ignored;
                                    socket.set_option(tcp::no_delay(true), ignored);
                                    std::make_shared<HttpSession>(std::move(socket), self)->Start();
                                }
                                self->Accept();
                            });
}

void WsSession::Run(http::request<http::string_body> request) {
    m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    m_ws.read_message_max(kMaxMessageBytes);
    // Each message goes out as one frame. Beast's default cuts it into frames of 4 KiB, each
    // its own socket write: a 17 MB icon list took some 4,300 writes, 2 to 3 s under Wine.
    m_ws.auto_fragment(false);
    m_ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return;
        if (auto server = self->m_server.lock()) server->AddSession(self);
        self->ReadNext();
    });
}

void WsSession::ReadNext() {
    m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            self->Ended();
            return;
        }
        std::string text = beast::buffers_to_string(self->m_buffer.data());
        self->m_buffer.consume(self->m_buffer.size());
        self->OnMessage(std::move(text));
        self->ReadNext();
    });
}

// A call whose message does not read as JSON is still answered when its id can be found, so
// that the page's promise settles; other messages are only logged.
void WsSession::AnswerUnreadableCall(std::string_view text, const std::string& error) {
    const auto kind = FindTopLevelScalar(text, "kind");
    if (kind && *kind != "\"invoke\"") return;
    const auto id = FindTopLevelScalar(text, "id");
    if (!id || id->empty() || id->size() > 20 ||
        !std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    std::uint64_t callId = 0;
    const auto [end, failed] = std::from_chars(id->data(), id->data() + id->size(), callId);
    if (failed != std::errc() || end != id->data() + id->size()) return;
    Answer(std::to_string(callId), false,
           JsonString("Failed to read the IPC message: " + (error.empty() ? std::string("not a JSON object") : error)),
           false, std::nullopt);
}

// The first argument that holds a lone surrogate escape, named by its key among the
// arguments, with the place inside it when it sits deeper.
std::optional<InvokeRequest::UnreadableArg> UnreadableArgOf(const JsonText& read) {
    for (const LoneSurrogate& lone : read.loneSurrogates) {
        if (lone.path.size() < 2 || lone.path.front() != "args") continue;
        std::string inner;
        for (std::size_t i = 2; i < lone.path.size(); ++i) {
            const std::string& part = lone.path[i];
            const bool index =
                !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
            inner += index ? "[" + part + "]" : (inner.empty() ? "" : ".") + part;
        }
        std::string reason = lone.reason;
        if (!inner.empty()) {
            const auto at = reason.rfind(" at line ");
            reason.insert(at == std::string::npos ? reason.size() : at, " in `" + inner + "`");
        }
        return InvokeRequest::UnreadableArg{lone.path[1], std::move(reason)};
    }
    return std::nullopt;
}

void WsSession::OnMessage(std::string text) {
    auto server = m_server.lock();
    if (!server) return;
    // The message is read whole, however deep, but nothing nested deeper than the bound is
    // kept: a call that nests too deep still has its id and gets its refusal.
    JsonText read = ReadJsonText(text);
    json& message = read.value;
    if (!message.is_object() || !message.contains("kind") || !message["kind"].is_string()) {
        std::fprintf(stderr, "Warning: Failed to read IPC message from window `%s`: %s\n", m_label.c_str(),
                     read.error.empty() ? "not a JSON object with a kind" : read.error.c_str());
        AnswerUnreadableCall(text, read.error);
        return;
    }
    const std::string kind = message["kind"].get<std::string>();
    if ((read.tooDeep || !read.loneSurrogates.empty()) && kind != "invoke") {
        std::fprintf(stderr, "Warning: Failed to read IPC message `%s` from window `%s`: %s\n", kind.c_str(),
                     m_label.c_str(), read.error.c_str());
        return;
    }
    if (kind == "echo") {
        // A round trip with the least the back end can do for it: the benchmarks' floor for
        // the socket, the strand and the page's own code. It answers the id only, never the
        // message, so it can make the server send no more than a few bytes.
        const auto id = message.find("id");
        if (id == message.end() || !id->is_number_unsigned()) return;
        Send(R"({"kind":"echo","id":)" + std::to_string(id->get<std::uint64_t>()) + "}");
    } else if (kind == "invoke") {
        const auto id = message.find("id");
        if (id == message.end() || !id->is_number_unsigned()) return;
        const auto called = SteadyClock::now();
        const std::uint64_t callId = id->get<std::uint64_t>();
        const std::string idText = std::to_string(callId);
        const auto cmd = message.find("cmd");
        std::string command = cmd != message.end() && cmd->is_string() ? cmd->get<std::string>() : std::string();
        const auto fetchFlag = message.find("fetchLarge");
        const bool fetchLarge = fetchFlag != message.end() && fetchFlag->is_boolean() && fetchFlag->get<bool>();
        Responder responder(command,
                            [weak = weak_from_this(), idText, command, called, fetchLarge](bool ok, std::string value) {
                                auto session = weak.lock();
                                if (!session) return;
                                std::optional<AnswerTiming> timing;
                                if (value.size() >= kTimedAnswerBytes)
                                    timing = AnswerTiming{command, called, SteadyClock::now(), SteadyClock::now(), {}};
                                session->Answer(idText, ok, std::move(value), fetchLarge, std::move(timing));
                            });
        if (cmd == message.end() || !cmd->is_string()) {
            responder.Reject("IPC message has no command name");
            return;
        }
        if (read.tooDeep) {
            responder.Reject("Failed to read the arguments of " + command + ": " + read.error);
            return;
        }
        InvokeRequest request;
        request.command = std::move(command);
        request.windowLabel = m_label;
        request.unreadableArg = UnreadableArgOf(read);
        if (const auto args = message.find("args"); args != message.end() && !args->is_null()) {
            request.args = std::move(*args);
        }
        server->GetHandlers().invoke(std::move(request), std::move(responder));
    } else if (kind == "listen" || kind == "unlisten") {
        const auto event = message.find("event");
        if (event == message.end() || !event->is_string()) return;
        if (kind == "listen") {
            m_listening.insert(event->get<std::string>());
        } else {
            m_listening.erase(event->get<std::string>());
        }
    } else if (kind == "emit") {
        const auto event = message.find("event");
        if (event == message.end() || !event->is_string()) return;
        const auto payload = message.find("payload");
        const std::string payloadJson = payload == message.end() ? "null" : payload->dump();
        std::optional<std::string> target;
        if (const auto t = message.find("target"); t != message.end() && t->is_string()) target = t->get<std::string>();
        if (server->GetHandlers().emit)
            server->GetHandlers().emit(m_label, event->get<std::string>(), payloadJson, target);
    }
}

// Called on any thread. The value is not copied: answers such as the icon list run to tens of
// megabytes.
void WsSession::Answer(const std::string& idText, bool ok, std::string value, bool fetchLarge,
                       std::optional<AnswerTiming> timing) {
    std::string head = R"({"kind":"response","id":)" + idText;
    if (ok && fetchLarge && value.size() >= kFetchedAnswerBytes) {
        if (auto server = m_server.lock()) {
            const std::string command = timing ? timing->command : std::string();
            if (auto answerId = server->HoldAnswer(m_token, m_serial, command, value)) {
                head += R"(,"ok":true,"fetch":")" + *answerId + "\"}";
                asio::post(m_ws.get_executor(), [self = shared_from_this(), frame = std::move(head)]() mutable {
                    self->Send(std::move(frame));
                });
                return;
            }
        }
    }
    head += ok ? R"(,"ok":true,"value":)" : R"(,"ok":false,"error":)";
    // Answers go out as text frames, which the browser must be able to read as UTF-8.
    value = ValidUtf8(std::move(value));
    asio::post(m_ws.get_executor(), [self = shared_from_this(), head = std::move(head), value = std::move(value),
                                     timing = std::move(timing)]() mutable {
        self->SendAnswer(std::move(head), std::move(value), std::move(timing));
    });
}

// The page's socket is gone: its held answers can never be fetched by it.
void WsSession::Ended() {
    m_closed = true;
    if (auto server = m_server.lock()) server->DropAnswers(m_serial);
}

void WsSession::Deliver(const std::string& event, const std::string& frame) {
    asio::post(m_ws.get_executor(), [self = shared_from_this(), event, frame] {
        if (self->m_listening.count(event)) self->Send(frame);
    });
}

void WsSession::Send(std::string frame) {
    Queue({std::move(frame), {}, false, std::nullopt});
}

void WsSession::SendAnswer(std::string head, std::string value, std::optional<AnswerTiming> timing) {
    Queue({std::move(head), std::move(value), true, std::move(timing)});
}

void WsSession::Queue(Outgoing message) {
    if (m_closed) return;
    const std::size_t size = message.Size();
    if (!m_outbox.empty() && m_outboxBytes + size > m_backlogLimit) {
        // The page has stopped reading. Cutting the TCP socket fails the write that waits on it,
        // which ends the session; a close frame would only queue behind that write.
        const std::string line = "[ipc] page " + m_label + " stopped reading with " + std::to_string(m_outboxBytes) +
                                 " bytes waiting; its socket is closed\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        m_closed = true;
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().close(ignored);
        return;
    }
    m_outboxBytes += size;
    m_outbox.push_back(std::move(message));
    if (m_outbox.size() == 1) WriteNext();
}

void WsSession::WriteNext() {
    Outgoing& next = m_outbox.front();
    if (next.timing) next.timing->writing = SteadyClock::now();
    m_ws.text(true);
    static constexpr char kClose = '}';
    const std::array<asio::const_buffer, 3> message{asio::buffer(next.frame), asio::buffer(next.value),
                                                    asio::const_buffer(&kClose, next.answer ? 1 : 0)};
    m_ws.async_write(message, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            self->m_outbox.clear();
            self->m_outboxBytes = 0;
            self->Ended();
            return;
        }
        if (const auto& timing = self->m_outbox.front().timing) {
            const auto written = SteadyClock::now();
            const std::string line = "[timing] ipc answer " + timing->command +
                                     " total=" + std::to_string(MillisBetween(timing->answered, written)) +
                                     "ms call=" + std::to_string(MillisBetween(timing->called, timing->answered)) +
                                     "ms frame=" + std::to_string(MillisBetween(timing->answered, timing->built)) +
                                     "ms queue=" + std::to_string(MillisBetween(timing->built, timing->writing)) +
                                     "ms write=" + std::to_string(MillisBetween(timing->writing, written)) +
                                     "ms bytes=" + std::to_string(self->m_outbox.front().Size()) + "\n";
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
        }
        self->m_outboxBytes -= self->m_outbox.front().Size();
        self->m_outbox.pop_front();
        if (!self->m_outbox.empty()) self->WriteNext();
    });
}

void WsSession::Close() {
    asio::post(m_ws.get_executor(), [self = shared_from_this()] {
        if (self->m_closed) return;
        self->m_closed = true;
        self->m_ws.async_close(websocket::close_code::going_away, [self](beast::error_code) {});
    });
}

}  // namespace

Result<std::shared_ptr<LoopbackServer>> LoopbackServer::Start(asio::io_context& io, AssetTable assets,
                                                              Handlers handlers, LoopbackServerOptions options) {
    auto server = std::make_shared<ServerImpl>(io, assets, std::move(handlers), options);
    if (auto listening = server->Listen(); !listening) return std::move(listening).takeError();
    return std::shared_ptr<LoopbackServer>(std::move(server));
}

}  // namespace pinnacove::framework
