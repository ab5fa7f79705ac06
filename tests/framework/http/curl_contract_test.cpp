// The libcurl client against the stand-in peer (tests/support/http_peer.py). The same table
// runs natively (OpenSSL) and under Wine (Schannel).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "framework/http/curl_testing.h"
#include "framework/http/http_test_run.h"
#include "support/http_peer.h"

namespace pinnacove::framework::http {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using pinnacove::testing::HttpPeer;
using testing::RunTask;

// Response headers for a peer script, in order and with repeats (a JSON object would merge them).
json HeaderList(std::initializer_list<std::pair<std::string, std::string>> headers) {
    json list = json::array();
    // Each header becomes a two-element array, so two `Link` headers stay two entries in the order
    // given.
    for (const auto& [name, value] : headers) list.push_back(json::array({name, value}));
    return list;
}

// The optional tells whether a step was tried and the HttpResult inside tells how it went, which
// is why the tests write `*got.head` to check for success. `body` stays empty when the head
// failed, so it may be looked into only after the head has been checked.
struct Outcome {
    std::optional<HttpResult<ResponseHead>> head;
    std::optional<HttpResult<std::string>> body;
    std::chrono::milliseconds elapsed{};
};

// The request is taken by value and so lives in the coroutine's frame, while the client is only
// referenced and has to outlive the task.
Task<Outcome> Fetch(Client& client, Request request, std::uint64_t limit) {
    const auto start = std::chrono::steady_clock::now();
    auto exchange = client.Start(std::move(request));
    Outcome outcome;
    outcome.head.emplace(co_await exchange->Head());
    // The body is read only after a good head, and a failure while reading it leaves the head's
    // result untouched.
    if (*outcome.head) outcome.body.emplace(co_await ReadWholeBody(*exchange, outcome.head->value(), limit));
    // Measured whether the fetch succeeded or failed, so tests can also check how quickly a
    // failure came back.
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    co_return outcome;
}

class CurlClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its peer.
        if (!HttpPeer::Find(m_peer, why)) GTEST_FAIL() << why;
        // Many tests compare the log's size with exact numbers, so requests left over from an
        // earlier test would break them.
        m_peer.Reset();
    }

    // Trusts the peer's own CA unless the caller names another file, which is how a test gets a
    // client that has to reject the peer's certificate.
    std::shared_ptr<Client> MakeClient(ClientOptions options = {}, std::string caFile = "") {
        testing::CurlTestOverrides overrides;
        overrides.caFile = caFile.empty() ? m_peer.CaFile() : caFile;
        // These entries have libcurl's "host:port:address" form. They send both test names to the
        // loopback address without DNS, on the HTTPS port only.
        for (const char* host : {"peer.test", "other.test"})
            overrides.resolve.push_back(std::string(host) + ":" + std::to_string(m_peer.HttpsPort()) + ":127.0.0.1");
        auto client = testing::MakeCurlClientForTests(std::move(options), std::move(overrides));
        EXPECT_TRUE(client.ok()) << client.error();
        return *client;
    }

    // Blocks until the whole fetch is over. `url` replaces whatever address the request carried,
    // so callers fill in only the other fields; the default body limit is 1 MiB.
    Outcome Get(Client& client, const std::string& url, std::uint64_t limit = 1 << 20, Request request = {}) {
        request.url = url;
        return RunTask(Fetch(client, std::move(request), limit));
    }

    HttpPeer m_peer;
};

// Statuses and body limits: what comes back is the response itself, read under a limit.
struct BodyCase {
    const char* name;
    json script;
    std::uint64_t limit;
    long status;                       // expected status
    std::optional<std::size_t> size;   // expected body size, or none when reading fails
    std::optional<ErrorKind> failure;  // how reading the body fails
    // The default is generous and only catches a hang; a case that has to fail fast sets its own
    // bound.
    std::chrono::milliseconds within = 5000ms;
};

// The limit is inclusive: 1000 bytes pass a limit of 1000 and 1001 do not. Failing rows still
// expect status 200, because the head has arrived by then and only reading the body fails. Each
// row sets either a size or a failure, and the loop picks its checks by that.
TEST_F(CurlClientTest, StatusesAndBodyLimits) {
    const std::vector<BodyCase> cases = {
        {"200", {{"status", 200}, {"body", "hello"}}, 100, 200, 5, {}},
        {"200 empty", {{"status", 200}}, 100, 200, 0, {}},
        {"204", {{"status", 204}}, 100, 204, 0, {}},
        {"299", {{"status", 299}, {"body", "x"}}, 100, 299, 1, {}},
        {"304 is not followed", {{"status", 304}}, 100, 304, 0, {}},
        {"404", {{"status", 404}, {"body", "missing"}}, 100, 404, 7, {}},
        {"599", {{"status", 599}}, 100, 599, 0, {}},
        {"exactly the limit", {{"body_size", 1000}}, 1000, 200, 1000, {}},
        {"exactly the limit, chunked",
         {{"body_size", 1000}, {"chunked", true}, {"chunk_size", 100}},
         1000,
         200,
         1000,
         {}},
        {"one byte over, chunked",
         {{"body_size", 1001}, {"chunked", true}, {"chunk_size", 100}},
         1000,
         200,
         {},
         ErrorKind::BodyTooLarge},
        {"one byte over in one piece", {{"body_size", 1001}}, 1000, 200, {}, ErrorKind::BodyTooLarge},
        // The body would only come after 3 s: failing fast shows it was never waited for.
        {"declared length one over",
         {{"body_size", 1001}, {"stall_ms", 3000}},
         1000,
         200,
         {},
         ErrorKind::BodyTooLarge,
         1500ms},
        {"declared length shorter than the body is a read failure",
         {{"body_size", 10}, {"content_length", 20}},
         100,
         200,
         {},
         ErrorKind::Transport},
        {"connection lost mid-body", {{"body_size", 5000}, {"abort_after", 100}}, 10000, 200, {}, ErrorKind::Transport},
    };
    auto client = MakeClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json script = c.script;
        // All cases share one path, so each Route call has to take the place of the script before
        // it.
        script["path"] = "/case";
        m_peer.Route(script);
        Outcome got = Get(*client, m_peer.HttpUrl("/case"), c.limit);
        ASSERT_TRUE(*got.head) << got.head->error().text;
        EXPECT_EQ(got.head->value().status, c.status);
        // Nothing in this table redirects, so the final URL has to be the requested one, the 304
        // included.
        EXPECT_EQ(got.head->value().finalUrl, m_peer.HttpUrl("/case"));
        ASSERT_TRUE(got.body.has_value());
        if (c.size) {
            ASSERT_TRUE(*got.body) << got.body->error().text;
            EXPECT_EQ(got.body->value().size(), *c.size);
        } else {
            ASSERT_FALSE(*got.body);
            EXPECT_EQ(got.body->error().kind, *c.failure) << got.body->error().text;
        }
        // This matters most for the declared length of 1001: its body is held back for 3 s, so a
        // result within 1.5 s can only come from the Content-Length header.
        EXPECT_LT(got.elapsed, c.within);
    }
}

// Sets up pages 1 to `redirects` that each point to the next, and a last page with the body "end".
// With `redirects` = 2, page 1 answers 302 to page 2, page 2 answers 301 to page 3, and page 3
// ends the chain.
void RouteChain(const HttpPeer& peer, const std::string& name, int redirects) {
    for (int i = 1; i <= redirects; ++i) {
        // The Location is a path without a host, so the client has to resolve it against the
        // current URL.
        peer.Route({{"path", "/" + name + "/" + std::to_string(i)},
                    {"status", i % 2 ? 302 : 301},
                    {"headers", HeaderList({{"Location", "/" + name + "/" + std::to_string(i + 1)}})}});
    }
    peer.Route({{"path", "/" + name + "/" + std::to_string(redirects + 1)}, {"body", "end"}});
}

TEST_F(CurlClientTest, FollowsUpToFiveRedirectsAndFailsTheSixth) {
    // A chain of five redirects ends on page 6, while the chain of six would have to reach page 7.
    RouteChain(m_peer, "five", 5);
    RouteChain(m_peer, "six", 6);
    auto client = MakeClient({.redirects = RedirectPolicy::FollowUpTo(5)});

    Outcome five = Get(*client, m_peer.HttpUrl("/five/1"));
    ASSERT_TRUE(*five.head) << five.head->error().text;
    EXPECT_EQ(five.head->value().finalUrl, m_peer.HttpUrl("/five/6"));
    EXPECT_EQ(five.body->value(), "end");

    Outcome six = Get(*client, m_peer.HttpUrl("/six/1"));
    // The failure replaces the head: the caller does not get the redirect response at which the
    // client stopped.
    ASSERT_FALSE(*six.head);
    EXPECT_EQ(six.head->error().kind, ErrorKind::TooManyRedirects) << six.head->error().text;
}

TEST_F(CurlClientTest, RedirectPoliciesNoneAndApprovedHops) {
    RouteChain(m_peer, "chain", 2);
    // The client's own policy follows nothing. The later requests carry a policy of their own, so
    // following them also shows that a request's policy wins over the client's.
    auto client = MakeClient({.redirects = RedirectPolicy::NoRedirects()});
    Outcome none = Get(*client, m_peer.HttpUrl("/chain/1"));
    ASSERT_TRUE(*none.head);
    // Without following, the redirect is an ordinary response: the caller gets its status and its
    // Location header as sent.
    EXPECT_EQ(none.head->value().status, 302);
    EXPECT_EQ(none.head->value().Values("Location"), std::vector<std::string>{"/chain/2"});

    std::vector<std::pair<std::string, std::string>> hops;
    Request approved;
    approved.redirects = RedirectPolicy::Approved(5, [&](const std::string& from, const std::string& to) {
        hops.emplace_back(from, to);
        return true;
    });
    Outcome followed = Get(*client, m_peer.HttpUrl("/chain/1"), 100, approved);
    ASSERT_TRUE(*followed.head) << followed.head->error().text;
    EXPECT_EQ(followed.head->value().finalUrl, m_peer.HttpUrl("/chain/3"));
    // The callback runs once for each hop, so the two redirects of the chain give two entries.
    ASSERT_EQ(hops.size(), 2u);
    // The callback gets complete URLs, although the peer sent only a path in Location.
    EXPECT_EQ(hops[0], std::make_pair(m_peer.HttpUrl("/chain/1"), m_peer.HttpUrl("/chain/2")));

    // Earlier requests of this test are in the log as well, so the check below counts from here.
    const std::size_t before = m_peer.Log().size();
    Request refused;
    refused.redirects = RedirectPolicy::Approved(
        5, [](const std::string&, const std::string& to) { return to.find("/chain/3") == std::string::npos; });
    Outcome stopped = Get(*client, m_peer.HttpUrl("/chain/1"), 100, refused);
    ASSERT_FALSE(*stopped.head);
    // A refused hop is reported with the same kind as too many hops, although only two of the five
    // allowed came up.
    EXPECT_EQ(stopped.head->error().kind, ErrorKind::TooManyRedirects);
    auto log = m_peer.Log();
    ASSERT_EQ(log.size(), before + 2);  // /chain/1 and /chain/2, never the refused /chain/3
    EXPECT_EQ(log.back().path, "/chain/2");
}

TEST_F(CurlClientTest, EveryHeaderValueComesRawAndInOrder) {
    // The second Link value holds a character above ASCII, which is expected to arrive as the
    // single byte 0xE9. On its own that byte is not valid UTF-8, so any conversion on the way
    // would show.
    m_peer.Route({{"path", "/links"},
                  {"headers", HeaderList({{"Link", "</a.png>; rel=icon"},
                                          {"Content-Type", "text/html; charset=utf-8"},
                                          {"Link", "</caf\u00e9.png>; rel=icon"}})},
                  {"body", "<html>"}});
    auto client = MakeClient();
    Outcome got = Get(*client, m_peer.HttpUrl("/links"));
    ASSERT_TRUE(*got.head);
    // Asked for in lower case while the peer sent `Link`, as header names do not depend on case.
    const auto links = got.head->value().Values("link");
    // A Content-Type header stands between the two links, so they have to be gathered from the
    // whole list and not only from neighbouring lines.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], "</a.png>; rel=icon");
    EXPECT_EQ(links[1], "</caf\xe9.png>; rel=icon");  // the byte above 126 as it came
    EXPECT_EQ(got.head->value().Values("Content-Type"), std::vector<std::string>{"text/html; charset=utf-8"});
    // "<html>" is six bytes long.
    EXPECT_EQ(got.head->value().ContentLength(), 6u);
}

TEST_F(CurlClientTest, CookiesStayWithinTheirClient) {
    m_peer.Route({{"path", "/login"}, {"headers", HeaderList({{"Set-Cookie", "sid=abc123; Path=/"}})}});
    m_peer.Route({{"path", "/page"}, {"body", "ok"}});
    // Both clients have cookies turned on, so a missing cookie in the second can only mean that
    // its store is separate.
    auto first = MakeClient({.cookies = true});
    auto second = MakeClient({.cookies = true});
    ASSERT_TRUE(*Get(*first, m_peer.HttpUrl("/login")).head);
    ASSERT_TRUE(*Get(*first, m_peer.HttpUrl("/page")).head);
    ASSERT_TRUE(*Get(*second, m_peer.HttpUrl("/page")).head);
    auto log = m_peer.Log();
    ASSERT_EQ(log.size(), 3u);
    // The requests run one after another, so the log order is fixed: entry 1 is the first client's
    // page and entry 2 the second client's.
    EXPECT_EQ(log[1].Header("Cookie"), "sid=abc123");
    EXPECT_FALSE(log[2].HasHeader("Cookie"));
}

TEST_F(CurlClientTest, SendsItsHeadersAndNoContentEncoding) {
    m_peer.Route({{"path", "/h"}, {"body", "ok"}});
    auto client = MakeClient(
        {.userAgent = "Pinnacove/1.0.9", .defaultHeaders = {{"Accept", "text/html"}, {"Accept-Language", "zh-CN"}}});
    Request request;
    // Accept-Language is also among the client's defaults; the request's `en` has to replace
    // `zh-CN`, while the default Accept stays because the request does not name it.
    request.headers = {{"Referer", "https://example.com/a?b"}, {"Accept-Language", "en"}};
    ASSERT_TRUE(*Get(*client, m_peer.HttpUrl("/h"), 100, request).head);
    auto log = m_peer.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Header("User-Agent"), "Pinnacove/1.0.9");
    EXPECT_EQ(log[0].Header("Accept"), "text/html");
    EXPECT_EQ(log[0].Header("Accept-Language"), "en");
    EXPECT_EQ(log[0].Header("Referer"), "https://example.com/a?b");
    // Without this header a server has no invitation to compress, so bodies arrive as they are and
    // size limits count the real bytes.
    EXPECT_FALSE(log[0].HasHeader("Accept-Encoding"));

    // Without an Accept of its own a request sends none (libcurl would add "*/*").
    auto bare = MakeClient({.userAgent = "Pinnacove/1.0.9"});
    ASSERT_TRUE(*Get(*bare, m_peer.HttpUrl("/h")).head);
    log = m_peer.Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[1].HasHeader("Accept"));
    EXPECT_EQ(log[1].Header("User-Agent"), "Pinnacove/1.0.9");

    Request injected;
    // If this value were sent as it is, the line break would turn its second half into a header of
    // its own.
    injected.headers = {{"X-Test", "a\r\nX-Evil: 1"}};
    Outcome refused = Get(*client, m_peer.HttpUrl("/h"), 100, injected);
    ASSERT_FALSE(*refused.head);
    EXPECT_EQ(refused.head->error().kind, ErrorKind::Setup);
    // Still two entries: the request was refused during set-up, before anything went to the peer.
    EXPECT_EQ(m_peer.Log().size(), 2u);
}

TEST_F(CurlClientTest, PostSendsItsBodyAndFollowsNoRedirect) {
    // The target is a port where nothing is expected to answer. Following the redirect would
    // therefore end in a failure and not in the 307 checked below.
    m_peer.Route({{"path", "/v1/responses"},
                  {"status", 307},
                  {"headers", HeaderList({{"Location", "http://127.0.0.1:1/elsewhere"}})}});
    auto client = MakeClient();
    Request post;
    post.method = "POST";
    static const char kBody[] = "{\"model\":\"m\",\"x\":\"\0\xff\"}";  // a NUL and a byte above 127 too
    // The length is given because a plain C string would end at the NUL in the middle; the minus
    // one leaves out the terminator that sizeof counts.
    post.body = std::string(kBody, sizeof kBody - 1);
    post.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}};
    post.redirects = RedirectPolicy::NoRedirects();
    Outcome got = Get(*client, m_peer.HttpUrl("/v1/responses"), 100, post);
    ASSERT_TRUE(*got.head) << got.head->error().text;
    EXPECT_EQ(got.head->value().status, 307);
    auto log = m_peer.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    // Compares all the bytes, so a body cut at the NUL or re-encoded above 127 would fail.
    EXPECT_EQ(log[0].body, post.body);
    EXPECT_EQ(log[0].Header("Content-Type"), "application/json");
    // libcurl can add `Expect: 100-continue` to a POST by itself and then waits for the server's
    // answer before sending the body.
    EXPECT_FALSE(log[0].HasHeader("Expect"));
}

TEST_F(CurlClientTest, TimeLimits) {
    m_peer.Route({{"path", "/slow-head"}, {"stall_ms", 0}, {"body", "x"}});
    // 40 bytes at one per 50 ms take about 2 s, well past the total limit of 400 ms used below.
    m_peer.Route({{"path", "/trickle"}, {"body_size", 40}, {"trickle_bytes", 1}, {"trickle_ms", 50}});
    // The 600 ms delay is twice the connect limit used below, so the request would fail if that
    // limit went on counting after the connection was made.
    m_peer.Route({{"path", "/late-body"}, {"body", "late"}, {"stall_ms", 600}});
    auto client = MakeClient();

    // A total limit ends a body that trickles past it.
    Request total;
    total.limits = TimeLimits{.total = 400ms};
    Outcome trickled = Get(*client, m_peer.HttpUrl("/trickle"), 100, total);
    // The head arrives within the limit, so the timeout has to show in the body's result and not
    // in the head's.
    ASSERT_TRUE(*trickled.head);
    ASSERT_FALSE(*trickled.body);
    EXPECT_EQ(trickled.body->error().kind, ErrorKind::Timeout) << trickled.body->error().text;
    // The full body would take about 2 s, so this bound also shows that the transfer was cut
    // short.
    EXPECT_LT(trickled.elapsed, 1500ms);

    // A connect-only limit bounds the handshake and nothing after it.
    Request connectOnly;
    connectOnly.limits = TimeLimits{.connect = 300ms};
    Outcome late = Get(*client, m_peer.HttpUrl("/late-body"), 100, connectOnly);
    ASSERT_TRUE(*late.body) << late.body->error().text;
    EXPECT_EQ(late.body->value(), "late");
    // With an https URL the TLS handshake has to finish as well. The peer stays silent on this
    // port, so the connect limit must cover that handshake and not only the TCP connection.
    Outcome handshake =
        Get(*client, "https://127.0.0.1:" + std::to_string(m_peer.SilentPort()) + "/", 100, connectOnly);
    ASSERT_FALSE(*handshake.head);
    EXPECT_EQ(handshake.head->error().kind, ErrorKind::Timeout) << handshake.head->error().text;
    EXPECT_LT(handshake.elapsed, 2000ms);
}

TEST_F(CurlClientTest, TheDestinationGuardRefusesOnTheFirstHopAndOnARedirect) {
    m_peer.Route({{"path", "/ok"}, {"body", "ok"}});
    m_peer.Route(
        {{"path", "/to-private"},
         {"status", 302},
         {"headers", HeaderList({{"Location", "http://127.0.0.2:" + std::to_string(m_peer.HttpPort()) + "/ok"}})}});
    DestinationPolicy policy;
    policy.refused = {AddressClass::Private};
    policy.classify = [](const IpAddress& address) {
        return address.Text() == "127.0.0.2" ? AddressClass::Private : ClassifyAddress(address);
    };
    auto client = MakeClient({.destinations = policy});

    Outcome allowed = Get(*client, m_peer.HttpUrl("/ok"));
    ASSERT_TRUE(*allowed.head) << allowed.head->error().text;
    // The first URL names the refused address directly. The second starts at the allowed address
    // and is sent on to the refused one, so the check has to be made again for each hop.
    for (const std::string url :
         {"http://127.0.0.2:" + std::to_string(m_peer.HttpPort()) + "/ok", m_peer.HttpUrl("/to-private")}) {
        SCOPED_TRACE(url);
        Outcome refused = Get(*client, url);
        ASSERT_FALSE(*refused.head);
        EXPECT_EQ(refused.head->error().kind, ErrorKind::Refused) << refused.head->error().text;
    }
    auto log = m_peer.Log();
    // The one hit is the allowed request from above. Only /ok is counted because /to-private
    // itself does reach the peer before its target is refused.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return r.path == "/ok"; }), 1);
}

// A kept connection is no way around the guard: it is judged before every request, and a
// client never gets a connection that another client opened.
TEST_F(CurlClientTest, TheDestinationGuardJudgesRequestsOnKeptConnections) {
    m_peer.Route({{"path", "/ok"}, {"body", "ok"}});
    const std::string inside = m_peer.PrivateUrl("/ok");
    auto classify = [](const IpAddress& address) {
        return address.Text() == "127.0.0.2" ? AddressClass::Private : ClassifyAddress(address);
    };
    // Counts the requests that arrived on the refused address. The log is read anew on each call,
    // so it can be used before and after a step.
    auto fromPrivate = [this] {
        auto log = m_peer.Log();
        return std::count_if(log.begin(), log.end(), [](const auto& r) { return r.local == "127.0.0.2"; });
    };

    // Another client's connection to the private address is not this client's to use.
    auto open = MakeClient();
    ASSERT_TRUE(*Get(*open, inside).head);
    DestinationPolicy refusing;
    refusing.refused = {AddressClass::Private};
    refusing.classify = classify;
    auto guarded = MakeClient({.destinations = refusing});
    // The second attempt shows that the first refusal left nothing behind that would let a later
    // request through.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Outcome refused = Get(*guarded, inside);
        ASSERT_FALSE(*refused.head) << "attempt " << attempt;
        EXPECT_EQ(refused.head->error().kind, ErrorKind::Refused) << refused.head->error().text;
    }
    // The one request is that of the client without a policy; neither guarded attempt arrived.
    EXPECT_EQ(fromPrivate(), 1);

    // The same client's kept connection is judged again once the policy says no.
    auto allow = std::make_shared<std::atomic<bool>>(true);
    DestinationPolicy changing;
    changing.classify = classify;
    // Here the decision is made by a function at request time and not by a fixed list, so the
    // answer can change while a connection is still kept.
    changing.admit = [allow](AddressClass) { return allow->load(); };
    auto client = MakeClient({.destinations = changing});
    Outcome first = Get(*client, inside);
    ASSERT_TRUE(*first.head) << first.head->error().text;
    EXPECT_EQ(first.body->value(), "ok");
    allow->store(false);
    Outcome second = Get(*client, inside);
    ASSERT_FALSE(*second.head);
    EXPECT_EQ(second.head->error().kind, ErrorKind::Refused) << second.head->error().text;
    // One request from the client without a policy and one from this client while it was still
    // allowed; the refused one adds nothing.
    EXPECT_EQ(fromPrivate(), 2);
}

TEST_F(CurlClientTest, OnlyHttpAndHttpsEvenWhenRedirected) {
    m_peer.Route(
        {{"path", "/to-file"}, {"status", 302}, {"headers", HeaderList({{"Location", "file:///etc/passwd"}})}});
    auto client = MakeClient();
    // The scheme has to be refused both as the target of a redirect and when asked for directly.
    // Both are reported as transport errors.
    for (const std::string url : {m_peer.HttpUrl("/to-file"), std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(url);
        Outcome got = Get(*client, url);
        ASSERT_FALSE(*got.head);
        EXPECT_EQ(got.head->error().kind, ErrorKind::Transport) << got.head->error().text;
    }
}

TEST_F(CurlClientTest, TlsIsVerified) {
    m_peer.Route({{"path", "/secure"}, {"body", "secret"}});
    auto trusting = MakeClient();
    Outcome good = Get(*trusting, m_peer.HttpsUrl("peer.test", "/secure"));
    ASSERT_TRUE(*good.head) << good.head->error().text;
    EXPECT_EQ(good.body->value(), "secret");

    // This name leads to the same address and port, and the client trusts the same CA, so the host
    // name is what makes the certificate fail.
    Outcome wrongHost = Get(*trusting, m_peer.HttpsUrl("other.test", "/secure"));
    ASSERT_FALSE(*wrongHost.head);
    EXPECT_EQ(wrongHost.head->error().kind, ErrorKind::Transport) << wrongHost.head->error().text;

    // The peer and the name are the ones that worked above; only the trusted CA differs.
    auto otherCa = MakeClient({}, m_peer.OtherCaFile());
    Outcome wrongCa = Get(*otherCa, m_peer.HttpsUrl("peer.test", "/secure"));
    ASSERT_FALSE(*wrongCa.head);
    EXPECT_EQ(wrongCa.head->error().kind, ErrorKind::Transport) << wrongCa.head->error().text;
#ifndef _WIN32
    // The default roots (no CA file) do not hold the test CA. Under Wine, Schannel without a
    // CA file verifies nothing, so this runs natively only.
    auto plain = MakeCurlClient({});
    ASSERT_TRUE(plain.ok());
    Request request;
    // This client has no test overrides, so `peer.test` would not resolve for it and the address
    // is used directly.
    request.url = "https://127.0.0.1:" + std::to_string(m_peer.HttpsPort()) + "/secure";
    Outcome unknown = RunTask(Fetch(**plain, request, 100));
    ASSERT_FALSE(*unknown.head);
    EXPECT_EQ(unknown.head->error().kind, ErrorKind::Transport);
#endif
    for (const auto& logged : m_peer.Log()) EXPECT_EQ(logged.path, "/secure");
    // A failed handshake ends before any HTTP request is sent, so only the first, good request is
    // in the log.
    EXPECT_EQ(m_peer.Log().size(), 1u);
}

// `url` is taken by value because the coroutine still uses its parameters after it has been
// suspended.
Task<std::vector<Outcome>> FetchSixAtOnce(Client& client, std::string url) {
    std::vector<std::unique_ptr<Exchange>> exchanges;
    // All six are started before the first co_await. Starting each one inside the second loop
    // would run them one after another.
    for (int i = 0; i < 6; ++i) exchanges.push_back(client.Start(Request{.url = url}));
    std::vector<Outcome> outcomes(6);
    for (int i = 0; i < 6; ++i) {
        // Results are collected in starting order, whichever transfer finishes first; the others
        // carry on while this one is awaited.
        outcomes[i].head.emplace(co_await exchanges[i]->Head());
        if (*outcomes[i].head)
            outcomes[i].body.emplace(co_await ReadWholeBody(*exchanges[i], outcomes[i].head->value(), 100));
    }
    co_return outcomes;
}

TEST_F(CurlClientTest, SeveralTransfersOfOneTaskRunAtOnce) {
    m_peer.Route({{"path", "/slow"}, {"body", "ok"}, {"stall_ms", 400}});
    auto client = MakeClient();
    const auto start = std::chrono::steady_clock::now();
    auto outcomes = RunTask(FetchSixAtOnce(*client, m_peer.HttpUrl("/slow")));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    for (auto& outcome : outcomes) EXPECT_EQ(outcome.body->value(), "ok");
    // Six stalls of 400 ms side by side take little more than 400 ms, so the bound leaves ample
    // room for a slow machine.
    EXPECT_LT(elapsed, 1600ms);  // one after another would take 2.4 s
}

// Twenty tries, since a transfer launched before its cancel reaches the peer only in some.
TEST_F(CurlClientTest, ARequestCancelledBeforeItStartsSendsNothing) {
    m_peer.Route({{"path", "/cancelled"}, {"body", "sent"}});
    m_peer.Route({{"path", "/after"}, {"body", "ok"}});
    auto client = MakeClient();
    for (int run = 0; run < 20; ++run) {
        auto token = std::make_shared<base::CancellationToken>();
        // Cancelled before the request is even built, so the client sees a finished cancellation
        // at Start and there is no race about the order.
        token->Cancel();
        Outcome cancelled = Get(*client, m_peer.HttpUrl("/cancelled"), 1 << 20, Request{.cancel = token});
        ASSERT_FALSE(*cancelled.head);
        EXPECT_EQ(cancelled.head->error().kind, ErrorKind::Cancelled);
    }
    // One more request, so that the peer has taken in whatever reached it before.
    EXPECT_EQ(Get(*client, m_peer.HttpUrl("/after")).body->value(), "ok");
    // A cancelled head alone would not prove enough: the request could have been sent and its
    // answer dropped. The peer's log shows whether it was.
    for (const auto& request : m_peer.Log()) EXPECT_NE(request.path, "/cancelled");
}

Task<std::chrono::microseconds> CancelWhileStalled(Client& client, std::string url) {
    auto token = std::make_shared<base::CancellationToken>();
    auto exchange = client.Start(Request{.url = url, .cancel = token});
    auto head = co_await exchange->Head();
    // The largest possible duration stands for "did not go as planned". It sorts to the end and so
    // fails the caller's time check.
    if (!head) co_return std::chrono::microseconds::max();
    // Written by the canceller thread and read only after join(), which orders the two accesses
    // without a lock.
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
        // Gives the coroutine time to reach NextChunk, so that the cancellation normally hits a
        // read that is already waiting.
        std::this_thread::sleep_for(20ms);
        cancelledAt = std::chrono::steady_clock::now();
        token->Cancel();
    });
    auto chunk = co_await exchange->NextChunk(1000);
    // Taken before join(), so the time the thread needs to end does not count towards the latency.
    const auto woke = std::chrono::steady_clock::now();
    canceller.join();
    // A chunk of data or any other error means that the wake-up did not come from the
    // cancellation, so its time would mean nothing.
    if (chunk || chunk.error().kind != ErrorKind::Cancelled) co_return std::chrono::microseconds::max();
    co_return std::chrono::duration_cast<std::chrono::microseconds>(woke - cancelledAt);
}

TEST_F(CurlClientTest, CancellingAStalledStreamReturnsAtOnce) {
    // The head comes at once and the body is held back for 30 s, far beyond the 100 ms allowed, so
    // only the cancellation can end the read in time.
    m_peer.Route({{"path", "/stalled"}, {"body", "never"}, {"stall_ms", 30000}});
    auto client = MakeClient();
    std::vector<std::chrono::microseconds> latencies;
    for (int run = 0; run < 50; ++run)
        latencies.push_back(RunTask(CancelWhileStalled(*client, m_peer.HttpUrl("/stalled"))));
    std::sort(latencies.begin(), latencies.end());
    const auto p99 = latencies.back();  // the nearest-rank 99th percentile of 50 is the largest
    EXPECT_LT(p99, 100ms) << "p99 " << p99.count() << " us";
}

}  // namespace
}  // namespace pinnacove::framework::http
