// What sits on the HTTP seam without a network: address classes, the body reader's limits
// (against a scripted fake exchange) and the waking cancellation token.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "framework/http/http_client.h"
#include "framework/http/http_test_run.h"

namespace pinnacove::framework::http {
namespace {

using testing::RunTask;

TEST(AddressClass, EveryClassAndItsEdges) {
    struct Case {
        IpAddress address;
        AddressClass expected;
    };
    auto v6 = [](std::initializer_list<std::uint8_t> prefix, std::uint8_t last = 0) {
        IpAddress address;
        std::size_t i = 0;
        for (auto b : prefix) address.bytes[i++] = b;
        address.bytes[15] = last;
        return address;
    };
    const std::vector<Case> cases = {
        {IpAddress::V4(127, 0, 0, 1), AddressClass::Loopback},
        {IpAddress::V4(127, 255, 255, 254), AddressClass::Loopback},
        {IpAddress::V4(10, 0, 0, 1), AddressClass::Private},
        {IpAddress::V4(172, 16, 0, 1), AddressClass::Private},
        {IpAddress::V4(172, 31, 255, 255), AddressClass::Private},
        {IpAddress::V4(172, 32, 0, 1), AddressClass::Public},
        {IpAddress::V4(172, 15, 255, 255), AddressClass::Public},
        {IpAddress::V4(192, 168, 1, 1), AddressClass::Private},
        {IpAddress::V4(192, 169, 1, 1), AddressClass::Public},
        {IpAddress::V4(169, 254, 169, 254), AddressClass::LinkLocal},
        {IpAddress::V4(100, 64, 0, 1), AddressClass::Cgnat},
        {IpAddress::V4(100, 127, 255, 255), AddressClass::Cgnat},
        {IpAddress::V4(100, 128, 0, 1), AddressClass::Public},
        {IpAddress::V4(224, 0, 0, 1), AddressClass::Multicast},
        {IpAddress::V4(239, 255, 255, 255), AddressClass::Multicast},
        {IpAddress::V4(0, 0, 0, 0), AddressClass::Unspecified},
        {IpAddress::V4(8, 8, 8, 8), AddressClass::Public},
        {v6({}, 1), AddressClass::Loopback},
        {v6({}, 0), AddressClass::Unspecified},
        {v6({0xfe, 0x80}, 1), AddressClass::LinkLocal},
        {v6({0xfe, 0xbf}, 1), AddressClass::LinkLocal},
        {v6({0xfe, 0xc0}, 1), AddressClass::Public},
        {v6({0xfc, 0x00}, 1), AddressClass::UniqueLocal},
        {v6({0xfd, 0x12}, 1), AddressClass::UniqueLocal},
        {v6({0xff, 0x02}, 1), AddressClass::Multicast},
        {v6({0x20, 0x01, 0x0d, 0xb8}, 1), AddressClass::Public},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyAddress(c.address), c.expected) << c.address.Text();
    }
    EXPECT_EQ(IpAddress::V4(192, 168, 0, 20).Text(), "192.168.0.20");
}

// A scripted exchange: chunks in order, then the end or an error.
class FakeExchange : public Exchange {
public:
    FakeExchange(std::deque<std::string> chunks, std::optional<HttpError> end = {})
        : m_chunks(std::move(chunks)), m_end(std::move(end)) {}
    Task<HttpResult<ResponseHead>> Head() override { co_return ResponseHead{200, "http://a/", {}}; }
    Task<HttpResult<std::optional<std::string>>> NextChunk(std::uint64_t limit) override {
        ++reads;
        lastLimit = limit;
        if (!m_chunks.empty()) {
            std::string chunk = std::move(m_chunks.front());
            m_chunks.pop_front();
            co_return std::optional<std::string>(std::move(chunk));
        }
        if (m_end) co_return *m_end;
        co_return std::optional<std::string>();
    }
    int reads = 0;
    std::uint64_t lastLimit = 0;

private:
    std::deque<std::string> m_chunks;
    std::optional<HttpError> m_end;
};

TEST(ReadBody, LimitsAreCheckedOnTheDeclaredLengthAndBeforeEachChunk) {
    struct Case {
        const char* name;
        std::deque<std::string> chunks;
        std::optional<std::string> contentLength;
        std::uint64_t limit;
        std::optional<std::string> body;  // none: fails with BodyTooLarge
        int reads;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, 10, "", 1},
        {"exactly the limit", {"12345", "67890"}, {}, 10, "1234567890", 3},
        {"one over in the last chunk", {"12345", "678901"}, {}, 10, {}, 2},
        {"declared one over: nothing read", {"1"}, "11", 10, {}, 0},
        {"declared exactly", {"1234567890"}, "10", 10, "1234567890", 2},
        {"a declared length that is no number is ignored", {"12"}, "1e9", 10, "12", 2},
        {"limit zero takes only an empty body", {"x"}, {}, 0, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExchange exchange(c.chunks);
        ResponseHead head{200, "http://a/", {}};
        if (c.contentLength) head.headers.push_back({"content-length", *c.contentLength});
        auto got = RunTask(ReadWholeBody(exchange, head, c.limit));
        if (c.body) {
            ASSERT_TRUE(got) << got.error().text;
            EXPECT_EQ(got.value(), *c.body);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().kind, ErrorKind::BodyTooLarge);
        }
        EXPECT_EQ(exchange.reads, c.reads);
        if (c.reads) EXPECT_EQ(exchange.lastLimit, c.limit);
    }
}

TEST(ReadBody, AChunkCallbackStopsTheReadAndTransportErrorsPassThrough) {
    FakeExchange stopped({"a", "b", "c"});
    std::string seen;
    auto read = RunTask(ReadBody(stopped, ResponseHead{}, 100, [&](std::string_view chunk) {
        seen.append(chunk);
        return seen.size() < 2;
    }));
    EXPECT_TRUE(read);
    EXPECT_EQ(seen, "ab");
    EXPECT_EQ(stopped.reads, 2);

    FakeExchange broken({"a"}, HttpError{ErrorKind::Timeout, "Timeout was reached"});
    auto failed = RunTask(ReadWholeBody(broken, ResponseHead{}, 100));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ErrorKind::Timeout);
    EXPECT_EQ(failed.error().text, "Timeout was reached");
}

TEST(CancellationToken, WakesEveryWaiterOnceAndLateWaitersAtOnce) {
    auto token = std::make_shared<base::CancellationToken>();
    int first = 0, second = 0, dropped = 0;
    auto a = token->OnCancel([&] { ++first; });
    auto b = token->OnCancel([&] { ++second; });
    {
        auto c = token->OnCancel([&] { ++dropped; });
    }
    EXPECT_FALSE(token->IsCancelled());
    token->Cancel();
    token->Cancel();
    EXPECT_TRUE(token->IsCancelled());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(dropped, 0);
    int late = 0;
    auto d = token->OnCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CancellationToken, DroppingASubscriptionWaitsForItsRunningCallback) {
    auto token = std::make_shared<base::CancellationToken>();
    std::atomic<bool> started{false}, finished{false};
    auto subscription = std::make_unique<base::CancellationToken::Subscription>(token->OnCancel([&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    }));
    std::thread canceller([&] { token->Cancel(); });
    while (!started) std::this_thread::yield();
    subscription.reset();
    EXPECT_TRUE(finished);  // the callback was not cut off, and nothing it uses was freed under it
    canceller.join();
}

}  // namespace
}  // namespace pinnacove::framework::http
