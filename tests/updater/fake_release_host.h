/*
 * Answers HTTP requests from a table of prepared routes and keeps installer downloads in memory,
 * recording both for a test to inspect. Start logs the URL and copies its route into an exchange;
 * Head then gives the status or the failure, and NextChunk hands out the body piece by piece. A
 * download is written, held, read back and launched in that order, and its outcome goes to a log
 * shared with the test, which outlives the download.
 */
#pragma once
// An in-process release host behind the HTTP client seam, and installer files kept in memory:
// the update work's logic runs against them without a network or a disk.
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <map>
#include <mutex>

#include "framework/http/http_client.h"
#include "updater/service/installer_platform.h"

namespace pinnacove::updater::testing {

namespace http = framework::http;

// Left at its defaults, a route answers 200 with an empty body and a Content-Length of 0.
struct FakeRoute {
    long status = 200;
    std::vector<std::string> chunks;
    // When false, the head carries no Content-Length, so the caller cannot learn the total size
    // before the body ends.
    bool declareLength = true;
    std::optional<http::HttpError> failure;   // the head fails with it
    std::shared_ptr<std::atomic<bool>> gate;  // the body waits until it opens
};

class FakeReleaseHost final : public http::Client {
public:
    void Route(const std::string& url, FakeRoute route) {
        std::lock_guard lock(m_mutex);
        m_routes[url] = std::move(route);
    }
    std::vector<std::string> Requested() const {
        // The list is copied under the lock, so a test can walk the result while further requests
        // are being added.
        std::lock_guard lock(m_mutex);
        return m_requested;
    }
    const http::ClientOptions& LastOptions() const { return m_options; }
    void SetOptions(http::ClientOptions options) { m_options = std::move(options); }

    std::unique_ptr<http::Exchange> Start(http::Request request) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, FakeRoute> m_routes;
    std::vector<std::string> m_requested;
    http::ClientOptions m_options;
};

class FakeExchange final : public http::Exchange {
public:
    FakeExchange(std::string url, FakeRoute route) : m_url(std::move(url)), m_route(std::move(route)) {}
    http::Task<http::HttpResult<http::ResponseHead>> Head() override {
        // The failure travels as the result's error and is not thrown; the body's chunks play no
        // part in it.
        if (m_route.failure) co_return *m_route.failure;
        http::ResponseHead head;
        head.status = m_route.status;
        head.finalUrl = m_url;
        if (m_route.declareLength) {
            std::size_t total = 0;
            // Chunks "ab" and "cde" declare a length of 5.
            for (const auto& chunk : m_route.chunks) total += chunk.size();
            head.headers.push_back({"Content-Length", std::to_string(total)});
        }
        co_return head;
    }
    http::Task<http::HttpResult<std::optional<std::string>>> NextChunk(std::uint64_t) override {
        // The gate is polled every 5 ms on a timer, which suspends the coroutine and leaves the
        // executor free for other work. The head is not held back, so a test can catch a download
        // after its start and before its first byte.
        while (m_route.gate && !m_route.gate->load()) {
            boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(5));
            co_await timer.async_wait(boost::asio::use_awaitable);
        }
        // An empty optional ends the body, while a chunk that is an empty string would still count
        // as a piece. A route without chunks ends at the first call.
        if (m_next >= m_route.chunks.size()) co_return std::optional<std::string>();
        co_return std::optional<std::string>(m_route.chunks[m_next++]);
    }

private:
    std::string m_url;
    FakeRoute m_route;
    std::size_t m_next = 0;
};

// Defined after FakeExchange because make_unique needs the complete type.
inline std::unique_ptr<http::Exchange> FakeReleaseHost::Start(http::Request request) {
    std::lock_guard lock(m_mutex);
    m_requested.push_back(request.url);
    const auto it = m_routes.find(request.url);
    // An unknown URL gets a 404 with the body "no route". A known one is copied, so a later call
    // of Route does not change an exchange already started, but the gate is a shared pointer and
    // still opens for it.
    FakeRoute route = it == m_routes.end() ? FakeRoute{404, {"no route"}} : it->second;
    return std::make_unique<FakeExchange>(request.url, std::move(route));
}

// What happened to the downloads of a FakeInstallerFiles.
struct InstallerFilesLog {
    std::mutex mutex;
    int created = 0;
    int discarded = 0;  // dropped without being started
    std::string bytes;
    std::vector<std::vector<std::string>> launches;
};

class FakeInstallerFiles final : public InstallerPlatform {
public:
    explicit FakeInstallerFiles(std::shared_ptr<InstallerFilesLog> log) : m_log(std::move(log)) {}
    Result<std::unique_ptr<InstallerDownload>> CreateDownload(const std::string&) override {
        std::lock_guard lock(m_log->mutex);
        ++m_log->created;
        return std::unique_ptr<InstallerDownload>(std::make_unique<Download>(m_log));
    }

private:
    // Bytes can be added until Hold and can be read or launched after it. That order ensures that
    // the bytes ReadHeld passes on for checking are the ones Launch records.
    class Download final : public InstallerDownload {
    public:
        explicit Download(std::shared_ptr<InstallerFilesLog> log) : m_log(std::move(log)) {}
        ~Download() override {
            // A launched download is not counted as discarded. With two created, one launched and
            // both destroyed, the log shows created 2, discarded 1 and one entry in launches.
            if (m_launched) return;
            std::lock_guard lock(m_log->mutex);
            ++m_log->discarded;
        }
        Status Write(std::string_view bytes) override {
            if (m_held) return Err("held");
            m_bytes.append(bytes);
            return {};
        }
        Status Hold() override {
            m_held = true;
            return {};
        }
        Status ReadHeld(const std::function<void(std::string_view)>& onBytes) override {
            if (!m_held) return Err("not held");
            // The whole content comes in a single call, although the callback's shape allows for
            // several.
            onBytes(m_bytes);
            return {};
        }
        Status Launch(const std::vector<std::string>& arguments) override {
            if (!m_held) return Err("not held");
            std::lock_guard lock(m_log->mutex);
            // A later launch overwrites the bytes, while the argument lists add up.
            m_log->bytes = m_bytes;
            m_log->launches.push_back(arguments);
            m_launched = true;
            return {};
        }
        std::string PathText() const override { return "memory"; }

    private:
        std::shared_ptr<InstallerFilesLog> m_log;
        std::string m_bytes;
        bool m_held = false, m_launched = false;
    };
    std::shared_ptr<InstallerFilesLog> m_log;
};

}  // namespace pinnacove::updater::testing
