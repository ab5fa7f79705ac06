#include "web_images/website_icons/candidate_fetch.h"

#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <unordered_set>

#include "framework/runtime.h"
#include "web_images/website_icons/held_icons.h"
#include "web_images/website_icons/page_fetch.h"

namespace pinnacove::web_images {
namespace {

// Pictures are decoded on two threads of their own: a large one takes a while, and neither the
// runtime's threads (which also serve the pages) nor the shell's blocking pool wait for it.
// Never destroyed: a decode may still run while the process exits.
boost::asio::thread_pool& DecodePool() {
    static auto* pool = new boost::asio::thread_pool(2);
    return *pool;
}

// The decoding of one picture, as a job for the decode pool. Callers name it before they await
// it (GCC 12 destroys temporaries of a co_await expression twice).
auto DecodeJob(IconDecoder decode, std::string bytes, IconCandidate candidate) {
    return [decode = std::move(decode), bytes = std::move(bytes), candidate = std::move(candidate)] {
        return decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      candidate);
    };
}

// Reads the body under the icon limit whatever the status (the services' answers).
http::Task<std::optional<std::string>> ReadAnyStatus(SentRequest& sent) {
    std::string body;
    const std::function<bool(std::string_view)> keep = [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    };
    auto read = co_await http::ReadBody(*sent.exchange, sent.head, kIconBodyLimit, keep);
    if (!read) co_return std::nullopt;
    co_return body;
}

struct FetchState {
    std::vector<IconCandidate> candidates;
    std::shared_ptr<http::Client> client;
    std::optional<std::string> referer;
    IconDecoder decode;
    bool checkStatus = true;
    HeldIcons icons;
};

http::Task<void> FetchOne(std::shared_ptr<FetchState> state, std::size_t index) {
    const IconCandidate& candidate = state->candidates[index];
    if (candidate.url.starts_with("data:")) {
        auto bytes = DecodeDataUrl(candidate.url);
        if (!bytes) co_return;
        auto job = DecodeJob(state->decode, std::string(bytes->begin(), bytes->end()), candidate);
        auto decoded = co_await framework::RunBlocking(DecodePool(), std::move(job));
        if (decoded && *decoded) state->icons.Add(std::move(**decoded));
        co_return;
    }
    auto sent = co_await SendWebsiteRequest(*state->client, candidate.url, state->referer);
    if (!sent) co_return;
    std::optional<std::string> body;
    if (state->checkStatus) {
        auto page = co_await FetchWebsitePage(*sent, kIconBodyLimit);
        if (page) body = std::move(page->body);
    } else {
        body = co_await ReadAnyStatus(*sent);
    }
    if (!body) co_return;
    // A decoder that throws only loses its own candidate.
    auto job = DecodeJob(state->decode, std::move(*body), candidate);
    auto decoded = co_await framework::RunBlocking(DecodePool(), std::move(job));
    if (decoded && *decoded) state->icons.Add(std::move(**decoded));
}

http::Task<std::vector<DecodedWebsiteIcon>> FetchAll(std::shared_ptr<FetchState> state, std::size_t inFlight) {
    const std::size_t count = state->candidates.size();
    // Named first: GCC 12 mishandles temporaries built inside a co_await expression.
    std::function<http::Task<void>(std::size_t)> job = [state](std::size_t index) { return FetchOne(state, index); };
    co_await RunBounded(count, inFlight, std::move(job));
    co_return std::move(state->icons).Take();
}

}  // namespace

void SortIconCandidates(std::vector<IconCandidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const IconCandidate& a, const IconCandidate& b) {
        if (a.declaredSize != b.declaredSize) return a.declaredSize > b.declaredSize;
        if (a.kind != b.kind) return a.kind > b.kind;
        return a.order < b.order;
    });
    std::unordered_set<std::string> seen;
    std::vector<IconCandidate> kept;
    kept.reserve(candidates.size());
    for (IconCandidate& candidate : candidates) {
        if (!seen.insert(candidate.url).second) continue;
        candidate.order = kept.size();
        kept.push_back(std::move(candidate));
    }
    candidates = std::move(kept);
}

http::Task<void> RunBounded(std::size_t count, std::size_t inFlight, std::function<http::Task<void>(std::size_t)> job) {
    if (count == 0) co_return;
    auto executor = co_await boost::asio::this_coro::executor;
    struct Shared {
        explicit Shared(boost::asio::any_io_executor ex) : allDone(ex, boost::asio::steady_timer::time_point::max()) {}
        std::size_t next = 0;
        std::size_t running = 0;
        boost::asio::steady_timer allDone;
    };
    auto shared = std::make_shared<Shared>(executor);
    auto worker = [](std::shared_ptr<Shared> state, std::size_t total,
                     std::function<http::Task<void>(std::size_t)> run) -> http::Task<void> {
        while (state->next < total) {
            const std::size_t index = state->next++;
            // One job that fails abnormally only loses its own result.
            try {
                co_await run(index);
            } catch (...) {
            }
        }
    };
    const std::size_t workers = std::min(count, std::max<std::size_t>(inFlight, 1));
    shared->running = workers;
    for (std::size_t i = 0; i < workers; ++i) {
        // The completion handler runs however the worker ended, so the wait below always ends.
        boost::asio::co_spawn(executor, worker(shared, count, job), [shared](std::exception_ptr) {
            if (--shared->running == 0) shared->allDone.cancel();
        });
    }
    boost::system::error_code ignored;
    while (shared->running > 0)
        co_await shared->allDone.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
}

http::Task<std::vector<DecodedWebsiteIcon>> FetchCandidateIcons(std::vector<IconCandidate> candidates,
                                                                std::shared_ptr<http::Client> client,
                                                                std::string referer, IconDecoder decode) {
    if (candidates.size() > kMaxFetchedCandidates) candidates.resize(kMaxFetchedCandidates);
    auto state = std::make_shared<FetchState>();
    state->candidates = std::move(candidates);
    state->client = std::move(client);
    state->referer = std::move(referer);
    state->decode = std::move(decode);
    return FetchAll(std::move(state), kCandidateFetchesInFlight);
}

http::Task<std::vector<DecodedWebsiteIcon>> FetchFaviconServiceIcons(std::vector<IconCandidate> candidates,
                                                                     std::shared_ptr<http::Client> client,
                                                                     IconDecoder decode) {
    auto state = std::make_shared<FetchState>();
    state->candidates = std::move(candidates);
    state->client = std::move(client);
    state->decode = std::move(decode);
    state->checkStatus = false;
    return FetchAll(std::move(state), kServiceFetchesInFlight);
}

}  // namespace pinnacove::web_images
