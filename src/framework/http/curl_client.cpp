#include "framework/http/curl_client.h"

#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <curl/curl.h>

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstring>
#include <deque>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "framework/http/curl_driver.h"

namespace pinnacove::framework::http {

namespace {

using Clock = std::chrono::steady_clock;
using detail::CurlDriver;

// Bytes a transfer holds for a slow reader before it pauses the connection.
constexpr std::size_t kPauseAbove = 256 * 1024;
constexpr std::size_t kResumeBelow = 64 * 1024;

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The address libcurl names a connection's peer with ("127.0.0.1", "::1").
std::optional<IpAddress> ParseIpAddress(std::string_view text) {
    std::string plain(text.substr(0, text.find('%')));  // no zone index
    IpAddress address;
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, plain.c_str(), &v4) == 1) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&v4);
        return IpAddress::V4(b[0], b[1], b[2], b[3]);
    }
    if (inet_pton(AF_INET6, plain.c_str(), &v6) == 1) {
        std::memcpy(address.bytes.data(), &v6, 16);
        return address;
    }
    return std::nullopt;
}

// `reference` resolved against `base` by libcurl's URL parser; "" when it cannot be.
std::string ResolveReference(const std::string& base, const std::string& reference) {
    CURLU* url = curl_url();
    if (!url) return "";
    std::string resolved;
    char* text = nullptr;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        resolved = text;
    }
    curl_free(text);
    curl_url_cleanup(url);
    return resolved;
}

// The share handle of one client: its own connection cache (a connection is reused only by
// requests of the client that opened it) and, when asked for, its cookie store, with the
// locks libcurl asks for. The handle is cleaned up on the driver thread, where its cached
// connections are closed.
class ClientShare {
public:
    explicit ClientShare(bool cookies) : m_locks(std::make_shared<Locks>()), m_share(curl_share_init()) {
        if (!m_share) return;
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &ClientShare::Lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &ClientShare::Unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, m_locks.get());
        if (curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK ||
            (cookies && curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK)) {
            curl_share_cleanup(m_share);
            m_share = nullptr;
        }
    }
    ~ClientShare() {
        if (!m_share) return;
        // Every transfer of the client has been cleaned up by now; the driver closes the
        // cached connections, never while it runs a transfer.
        CurlDriver::Instance().Post([share = m_share, locks = m_locks] { curl_share_cleanup(share); });
    }
    ClientShare(const ClientShare&) = delete;
    ClientShare& operator=(const ClientShare&) = delete;
    CURLSH* Handle() const { return m_share; }

private:
    struct Locks {
        std::mutex cookies, connections, share, other;
        std::mutex& For(curl_lock_data data) {
            switch (data) {
                case CURL_LOCK_DATA_COOKIE:
                    return cookies;
                case CURL_LOCK_DATA_CONNECT:
                    return connections;
                case CURL_LOCK_DATA_SHARE:
                    return share;
                default:
                    return other;
            }
        }
    };
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* locks) {
        static_cast<Locks*>(locks)->For(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* locks) { static_cast<Locks*>(locks)->For(data).unlock(); }
    std::shared_ptr<Locks> m_locks;
    CURLSH* m_share;
};

// What every transfer of one client shares.
struct ClientState {
    ClientOptions options;
    detail::CurlTestOverrides overrides;
    bool hasOverrides = false;
    std::unique_ptr<ClientShare> share;
    curl_slist* resolve = nullptr;
    curl_slist* connectTo = nullptr;
    ~ClientState() {
        curl_slist_free_all(resolve);
        curl_slist_free_all(connectTo);
    }
};

// One transfer (one hop of a request). The curl handle is touched only on the driver thread;
// the rest is shared with the awaiting coroutine under the mutex.
class Transfer : public detail::DriverTransfer, public std::enable_shared_from_this<Transfer> {
public:
    struct Head {
        ResponseHead head;
        std::string redirectUrl;  // where a 3xx points, when the client did not follow it
    };

    Transfer(std::shared_ptr<const ClientState> client, RedirectPolicy::Mode mode)
        : m_client(std::move(client)), m_mode(mode) {}
    ~Transfer() override { curl_slist_free_all(m_headerList); }

    // Sets the handle up; a failure is an error of kind Setup.
    std::optional<HttpError> Prepare(const Request& request, const TimeLimits& limits, int maxRedirects);
    void Launch();  // hands the transfer to the driver
    void Abort();   // stops it from any thread

    void Cancel() { Fail({ErrorKind::Cancelled, "request cancelled"}); }

    // Coroutine side.
    Task<void> WaitForChange(std::uint64_t seen);
    std::uint64_t Generation() {
        std::lock_guard lock(m_mutex);
        return m_generation;
    }
    // Present once the head has arrived or the transfer failed.
    std::optional<HttpResult<Head>> TakeHead();
    // A chunk, the end (nullopt in the value), an error, or nothing yet (nullopt).
    std::optional<HttpResult<std::optional<std::string>>> TakeChunk(std::uint64_t limit);

private:
    void OnDone(CURLcode code) override;
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int OnPrereq(void* self, char* primaryIp, char* localIp, int primaryPort, int localPort);
    bool Admits(const IpAddress& address);  // driver thread
    void MarkHeadLocked();                  // driver thread, under the lock
    void WakeLocked(std::unique_lock<std::mutex>& lock);
    void Fail(HttpError error);
    HttpError ErrorFor(CURLcode code);

    std::shared_ptr<const ClientState> m_client;
    RedirectPolicy::Mode m_mode;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    std::string m_postBody;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    // Driver thread only.
    Headers m_blockHeaders;
    bool m_blockHasLocation = false;
    std::optional<AddressClass> m_refusedClass;

    std::mutex m_mutex;
    std::uint64_t m_generation = 0;
    std::function<void()> m_waiter;
    bool m_headReady = false;
    Head m_head;
    bool m_finished = false;
    std::optional<HttpError> m_error;
    std::deque<std::string> m_chunks;
    std::size_t m_buffered = 0;
    std::uint64_t m_received = 0;
    std::optional<std::uint64_t> m_limit;  // set by the first reader
    bool m_overLimit = false;
    bool m_paused = false;
    bool m_resumePosted = false;
    bool m_launched = false;
};

std::optional<HttpError> Transfer::Prepare(const Request& request, const TimeLimits& limits, int maxRedirects) {
    const ClientOptions& options = m_client->options;
    if (request.method != "GET" && request.method != "POST")
        return HttpError{ErrorKind::Setup, "unsupported request method"};
    m_easy = curl_easy_init();
    if (!m_easy) return HttpError{ErrorKind::Setup, "Failed to initialize a transfer"};
    // Default headers, with request headers replacing those of the same name.
    Headers headers;
    for (const auto& header : options.defaultHeaders) {
        bool replaced = false;
        for (const auto& own : request.headers) replaced = replaced || SameName(own.name, header.name);
        if (!replaced) headers.push_back(header);
    }
    headers.insert(headers.end(), request.headers.begin(), request.headers.end());
    if (request.method == "POST") headers.push_back({"Expect", ""});
    // libcurl adds "Accept: */*" on its own; a request carries only the headers it was given.
    bool hasAccept = false;
    for (const auto& header : headers) hasAccept = hasAccept || SameName(header.name, "Accept");
    for (const auto& header : headers) {
        if (header.name.empty() || HasLineBreakOrNul(header.name) || HasLineBreakOrNul(header.value) ||
            header.name.find(':') != std::string::npos)
            return HttpError{ErrorKind::Setup, "a header is not acceptable"};
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (request.method == "POST" && header.name == "Expect") line = "Expect:";
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    if (!hasAccept) m_headerList = curl_slist_append(m_headerList, "Accept:");
    if (HasLineBreakOrNul(request.url)) return HttpError{ErrorKind::Setup, "the address is not acceptable"};

    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
    if (curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) != CURLE_OK)
        return HttpError{ErrorKind::Setup, "the address is not acceptable"};
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Proxy CONNECT answers never look like the response head.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!options.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    if (m_headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);
    if (m_mode == RedirectPolicy::Mode::Follow) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(maxRedirects));
    } else {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    }
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                     limits.total ? static_cast<long>(std::max<long long>(1, limits.total->count())) : 0L);
    if (limits.connect) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect->count()));
    if (request.method == "POST") {
        m_postBody = request.body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, m_postBody.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postBody.size()));
    }
    curl_easy_setopt(e, CURLOPT_SHARE, m_client->share->Handle());
    if (options.cookies) curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    if (m_client->hasOverrides) {
        if (!m_client->overrides.caFile.empty())
            curl_easy_setopt(e, CURLOPT_CAINFO, m_client->overrides.caFile.c_str());
        if (m_client->resolve) curl_easy_setopt(e, CURLOPT_RESOLVE, m_client->resolve);
        if (m_client->connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, m_client->connectTo);
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Transfer::OnOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
    const DestinationPolicy& policy = options.destinations;
    if (!policy.refused.empty() || policy.admit) {
        // The socket check keeps a refused address from being contacted at all; this one runs
        // before every request is sent, also on a connection kept from an earlier request.
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnPrereq);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    }
    return std::nullopt;
}

void Transfer::Launch() {
    auto self = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        m_launched = true;
    }
    CurlDriver::Instance().Post([self] {
        {
            std::lock_guard lock(self->m_mutex);
            if (self->m_finished) {  // cancelled before it started
                curl_easy_cleanup(self->m_easy);
                return;
            }
        }
        CurlDriver::Instance().Add(self->m_easy, self);
    });
}

void Transfer::Abort() {
    auto self = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        if (!m_launched) {
            curl_easy_cleanup(m_easy);
            m_easy = nullptr;
            return;
        }
    }
    CurlDriver::Instance().Post([self] { CurlDriver::Instance().Remove(self->m_easy, self.get()); });
}

void Transfer::Fail(HttpError error) {
    std::unique_lock lock(m_mutex);
    if (m_finished) return;
    m_finished = true;
    m_error = std::move(error);
    WakeLocked(lock);
    lock.unlock();
    Abort();
}

void Transfer::WakeLocked(std::unique_lock<std::mutex>& lock) {
    ++m_generation;
    auto waiter = std::move(m_waiter);
    m_waiter = nullptr;
    lock.unlock();
    if (waiter) waiter();
    lock.lock();
}

// Not a coroutine: the awaitable comes straight from async_initiate (see framework/runtime.h
// on GCC 12 and captures inside co_await expressions).
Task<void> Transfer::WaitForChange(std::uint64_t seen) {
    return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
        [this, seen](auto handler) {
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            auto resume = [shared] {
                auto executor = boost::asio::get_associated_executor(*shared);
                boost::asio::post(executor, [shared] { std::move (*shared)(); });
            };
            std::unique_lock lock(m_mutex);
            if (m_generation != seen) {
                lock.unlock();
                resume();
                return;
            }
            m_waiter = std::move(resume);
        },
        boost::asio::use_awaitable);
}

std::optional<HttpResult<Transfer::Head>> Transfer::TakeHead() {
    std::lock_guard lock(m_mutex);
    if (m_headReady) return HttpResult<Head>(m_head);
    if (m_error) return HttpResult<Head>(*m_error);
    if (m_finished) return HttpResult<Head>(HttpError{ErrorKind::Transport, "no response"});
    return std::nullopt;
}

std::optional<HttpResult<std::optional<std::string>>> Transfer::TakeChunk(std::uint64_t limit) {
    using R = HttpResult<std::optional<std::string>>;
    bool resume = false;
    std::optional<R> result;
    {
        std::lock_guard lock(m_mutex);
        if (!m_limit) {
            m_limit = limit;
            resume = m_paused;
        }
        if (!m_chunks.empty()) {
            std::string chunk = std::move(m_chunks.front());
            m_chunks.pop_front();
            m_buffered -= chunk.size();
            result = R(std::optional<std::string>(std::move(chunk)));
            resume = resume || (m_paused && m_buffered < kResumeBelow);
        } else if (m_overLimit) {
            result = R(HttpError{ErrorKind::BodyTooLarge, "response body is larger than the limit"});
        } else if (m_error) {
            result = R(*m_error);
        } else if (m_finished) {
            result = R(std::optional<std::string>());
        }
        if (resume && !m_resumePosted && !m_finished) {
            m_resumePosted = true;
        } else {
            resume = false;
        }
    }
    if (resume) {
        auto self = shared_from_this();
        CurlDriver::Instance().Post([self] {
            {
                std::lock_guard lock(self->m_mutex);
                self->m_resumePosted = false;
                if (!self->m_paused || self->m_finished) return;
                self->m_paused = false;
            }
            curl_easy_pause(self->m_easy, CURLPAUSE_CONT);
        });
    }
    return result;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* context) {
    auto* self = static_cast<Transfer*>(context);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        self->m_blockHeaders.clear();
        self->m_blockHasLocation = false;
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(self->m_easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) return line.size();  // an informational answer; the real one follows
        const bool curlFollows = self->m_mode == RedirectPolicy::Mode::Follow && status >= 300 && status < 400 &&
                                 status != 304 && self->m_blockHasLocation;
        if (!curlFollows) {
            std::unique_lock lock(self->m_mutex);
            self->MarkHeadLocked();
            self->WakeLocked(lock);
        }
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !self->m_blockHeaders.empty()) {
        auto& last = self->m_blockHeaders.back().value;
        last += ' ';
        last += TrimSpaces(line);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string name(TrimSpaces(line.substr(0, colon)));
        if (SameName(name, "Location")) self->m_blockHasLocation = true;
        self->m_blockHeaders.push_back({std::move(name), std::string(TrimSpaces(line.substr(colon + 1)))});
    }
    return line.size();
}

void Transfer::MarkHeadLocked() {
    if (m_headReady) return;
    m_headReady = true;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &m_head.head.status);
    char* url = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) m_head.head.finalUrl = url;
    // libcurl works out where an unfollowed redirect points only once the transfer ends;
    // resolve the Location against the response's address now.
    if (m_head.head.status >= 300 && m_head.head.status < 400) {
        for (const auto& header : m_blockHeaders) {
            if (!SameName(header.name, "Location") || header.value.empty()) continue;
            m_head.redirectUrl = ResolveReference(m_head.head.finalUrl, header.value);
            break;
        }
    }
    m_head.head.headers = std::move(m_blockHeaders);
    m_blockHeaders.clear();
}

size_t Transfer::OnWrite(char* data, size_t size, size_t count, void* context) {
    auto* self = static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    std::unique_lock lock(self->m_mutex);
    if (!self->m_headReady) self->MarkHeadLocked();
    if (self->m_finished) return 0;
    if (!self->m_limit || self->m_buffered >= kPauseAbove) {
        // Nobody reads yet, or the reader is behind: hold the connection, buffer nothing.
        self->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (length > *self->m_limit - std::min(self->m_received, *self->m_limit)) {
        self->m_overLimit = true;
        self->WakeLocked(lock);
        return 0;  // ends the transfer with a write error
    }
    self->m_received += length;
    self->m_buffered += length;
    self->m_chunks.emplace_back(data, length);
    self->WakeLocked(lock);
    return length;
}

bool Transfer::Admits(const IpAddress& address) {
    const DestinationPolicy& policy = m_client->options.destinations;
    if (policy.refused.empty() && !policy.admit) return true;
    const AddressClass found = policy.classify ? policy.classify(address) : ClassifyAddress(address);
    if (policy.refused.count(found) || (policy.admit && !policy.admit(found))) {
        m_refusedClass = found;
        return false;
    }
    return true;
}

curl_socket_t Transfer::OnOpenSocket(void* context, curlsocktype, curl_sockaddr* address) {
    auto* self = static_cast<Transfer*>(context);
    IpAddress ip;
    if (address->family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address->addr, sizeof v4);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&v4.sin_addr);
        ip = IpAddress::V4(b[0], b[1], b[2], b[3]);
    } else if (address->family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address->addr, sizeof v6);
        std::memcpy(ip.bytes.data(), &v6.sin6_addr, 16);
    } else {
        return CURL_SOCKET_BAD;
    }
    if (!self->Admits(ip)) return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype, address->protocol);
}

int Transfer::OnPrereq(void* context, char* primaryIp, char*, int, int) {
    auto* self = static_cast<Transfer*>(context);
    const std::optional<IpAddress> ip = primaryIp ? ParseIpAddress(primaryIp) : std::nullopt;
    if (!ip || !self->Admits(*ip)) {
        if (!self->m_refusedClass) self->m_refusedClass = AddressClass::Unspecified;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

HttpError Transfer::ErrorFor(CURLcode code) {
    std::string text = curl_easy_strerror(code);
    if (m_errorBuffer[0] != '\0') {
        text += ": ";
        text += TrimSpaces(m_errorBuffer);
    }
    if (m_refusedClass && (code == CURLE_COULDNT_CONNECT || code == CURLE_ABORTED_BY_CALLBACK))
        return {ErrorKind::Refused, text + " (destination refused: " + AddressClassName(*m_refusedClass) + " address)"};
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return {ErrorKind::Timeout, text};
        case CURLE_TOO_MANY_REDIRECTS:
            return {ErrorKind::TooManyRedirects, text};
        default:
            return {ErrorKind::Transport, text};
    }
}

void Transfer::OnDone(CURLcode code) {
    std::unique_lock lock(m_mutex);
    if (m_finished) return;
    if (code == CURLE_OK) MarkHeadLocked();
    m_finished = true;
    if (code != CURLE_OK && !m_overLimit) m_error = ErrorFor(code);
    WakeLocked(lock);
}

// One request: one transfer, or one per hop when redirects are approved by the caller.
class CurlExchange : public Exchange {
public:
    CurlExchange(std::shared_ptr<const ClientState> client, Request request)
        : m_client(std::move(client)), m_request(std::move(request)) {
        m_limits = m_request.limits.value_or(m_client->options.limits);
        m_redirects = m_request.redirects.value_or(m_client->options.redirects);
        if (m_limits.total) m_deadline = Clock::now() + *m_limits.total;
        // A request stopped before it starts sends nothing: once launched, the transfer can
        // reach the peer before the cancel does.
        if (m_request.cancel && m_request.cancel->IsCancelled()) {
            m_startError = HttpError{ErrorKind::Cancelled, "request cancelled"};
            return;
        }
        m_startError = StartHop(m_request.url);
        if (m_request.cancel) {
            m_cancelSubscription = m_request.cancel->OnCancel([this] { CancelCurrent(); });
        }
    }
    ~CurlExchange() override {
        m_cancelSubscription.Reset();
        std::lock_guard lock(m_transferMutex);
        if (m_transfer) m_transfer->Abort();
    }

    Task<HttpResult<ResponseHead>> Head() override {
        if (m_startError) co_return *m_startError;
        for (;;) {
            auto transfer = Current();
            std::optional<HttpResult<Transfer::Head>> head;
            for (;;) {
                const std::uint64_t seen = transfer->Generation();
                head = transfer->TakeHead();
                if (head) break;
                co_await transfer->WaitForChange(seen);
            }
            if (!*head) co_return head->error();
            Transfer::Head& got = head->value();
            const long status = got.head.status;
            const bool hop = m_redirects.mode == RedirectPolicy::Mode::Manual && status >= 300 && status < 400 &&
                             status != 304 && !got.redirectUrl.empty();
            if (!hop) co_return got.head;
            if (++m_hops > m_redirects.maxRedirects)
                co_return HttpError{ErrorKind::TooManyRedirects, "Number of redirects hit maximum amount"};
            if (!m_redirects.approveHop || !m_redirects.approveHop(got.head.finalUrl, got.redirectUrl))
                co_return HttpError{ErrorKind::TooManyRedirects, "redirect refused"};
            if (status != 307 && status != 308) {
                m_request.method = "GET";
                m_request.body.clear();
            }
            if (auto error = StartHop(got.redirectUrl)) co_return *error;
        }
    }

    Task<HttpResult<std::optional<std::string>>> NextChunk(std::uint64_t limit) override {
        if (m_startError) co_return *m_startError;
        auto transfer = Current();
        for (;;) {
            const std::uint64_t seen = transfer->Generation();
            if (auto chunk = transfer->TakeChunk(limit)) co_return std::move(*chunk);
            co_await transfer->WaitForChange(seen);
        }
    }

private:
    std::shared_ptr<Transfer> Current() {
        std::lock_guard lock(m_transferMutex);
        return m_transfer;
    }

    void CancelCurrent() {
        std::lock_guard lock(m_transferMutex);
        m_cancelled = true;
        if (m_transfer) m_transfer->Cancel();
    }

    std::optional<HttpError> StartHop(const std::string& url) {
        TimeLimits limits = m_limits;
        if (m_deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*m_deadline - Clock::now());
            if (left.count() <= 0) return HttpError{ErrorKind::Timeout, "Timeout was reached"};
            limits.total = left;
        }
        auto transfer = std::make_shared<Transfer>(m_client, m_redirects.mode);
        Request hop = m_request;
        hop.url = url;
        if (auto error = transfer->Prepare(hop, limits, m_redirects.maxRedirects)) {
            transfer->Abort();
            return error;
        }
        std::lock_guard lock(m_transferMutex);
        if (m_transfer) m_transfer->Abort();
        m_transfer = transfer;
        transfer->Launch();
        if (m_cancelled) transfer->Cancel();
        return std::nullopt;
    }

    std::shared_ptr<const ClientState> m_client;
    Request m_request;
    TimeLimits m_limits;
    RedirectPolicy m_redirects;
    std::optional<Clock::time_point> m_deadline;
    int m_hops = 0;
    std::optional<HttpError> m_startError;
    std::mutex m_transferMutex;
    std::shared_ptr<Transfer> m_transfer;
    bool m_cancelled = false;
    base::CancellationToken::Subscription m_cancelSubscription;
};

class CurlClient : public Client {
public:
    explicit CurlClient(std::shared_ptr<const ClientState> state) : m_state(std::move(state)) {}
    std::unique_ptr<Exchange> Start(Request request) override {
        return std::make_unique<CurlExchange>(m_state, std::move(request));
    }

private:
    std::shared_ptr<const ClientState> m_state;
};

}  // namespace

namespace detail {

Result<std::shared_ptr<Client>> MakeCurlClientWith(ClientOptions options, const CurlTestOverrides* overrides) {
    CurlDriver::Instance();  // global set-up happens once, before any handle is made
    for (const auto& header : options.defaultHeaders) {
        if (HasLineBreakOrNul(header.name) || HasLineBreakOrNul(header.value))
            return Err("a default header is not acceptable");
    }
    if (HasLineBreakOrNul(options.userAgent)) return Err("the user agent is not acceptable");
    auto state = std::make_shared<ClientState>();
    state->options = std::move(options);
    state->share = std::make_unique<ClientShare>(state->options.cookies);
    if (!state->share->Handle()) return Err(curl_share_strerror(CURLSHE_NOMEM));
    if (overrides) {
        state->hasOverrides = true;
        state->overrides = *overrides;
        for (const auto& entry : overrides->resolve) state->resolve = curl_slist_append(state->resolve, entry.c_str());
        for (const auto& entry : overrides->connectTo)
            state->connectTo = curl_slist_append(state->connectTo, entry.c_str());
    }
    return std::shared_ptr<Client>(std::make_shared<CurlClient>(std::move(state)));
}

}  // namespace detail

Result<std::shared_ptr<Client>> MakeCurlClient(ClientOptions options) {
    return detail::MakeCurlClientWith(std::move(options), nullptr);
}

}  // namespace pinnacove::framework::http
