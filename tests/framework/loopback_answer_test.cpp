/*
 * Runs an app with a small dispatcher and acts as its pages would, to check the route by which a
 * large answer leaves the socket. A page calls over its WebSocket and offers to fetch; the answer
 * frame then carries an id instead of the value, and an HTTP request for that id under the
 * window's own path collects it. The helpers mirror these steps: connect, call, take the id out of
 * the frame, fetch. The tests vary who fetches, how often, and whether the socket or window is
 * still there.
 */
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <chrono>
#include <regex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "framework/main_loop.h"
#include "framework/path_resolver.h"

// Large answers that a page fetches over HTTP instead of receiving them on its socket.
namespace pinnacove {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

// Above the size from which a page that offers to fetch gets an answer id.
std::string BigPayload() {
    // 64 characters, so the loop stops after 32,769 copies: 2,097,216 characters, or 2,097,218
    // with the quotes that make the text a JSON string. One copy fewer would be seven short of the
    // loop's bound.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string payload;
    while (payload.size() < 2 * 1024 * 1024 + 7) payload += alphabet;
    return "\"" + payload + "\"";
}

// How a test fetches an answer address.
struct Request {
    http::verb method = http::verb::get;
    std::string host;  // empty: the server's own
    // A list rather than a map, so that a test can send the same header twice in a chosen order.
    std::vector<std::pair<std::string, std::string>> headers;
};

// "answer" answers its "json" argument as it stands; "fail" fails with its "error" argument.
bool Dispatch(const framework::AppHandle&, framework::InvokeRequest& request, framework::Responder& responder) {
    if (request.command == "answer") {
        // The argument is passed on as JSON text: the string "[1]" answers with an array, and a
        // text with its own quotes answers with a string.
        responder.Resolve(request.args.value("json", "null"));
    } else if (request.command == "fail") {
        responder.Reject(request.args.value("error", ""));
    } else {
        return false;
    }
    return true;
}

// Owns a running app for one test. The constructor builds it, starts its loop on a thread and
// works out the paths of both windows. BaseOf also sets m_port, so it has to run before Host,
// Endpoint, Fetch or Connect.
class LoopbackAnswerTest : public ::testing::Test {
protected:
    LoopbackAnswerTest() {
        framework::AppBuilder builder;
        builder.Paths(std::make_unique<framework::FixedPathResolver>(std::filesystem::temp_directory_path()))
            .Loop(framework::CreatePortableMainLoop())
            .Dispatcher(&Dispatch)
            .Threads(2, 1);
        auto app = builder.Build();
        if (!app) {
            ADD_FAILURE() << app.error();
            return;
        }
        m_app = std::move(app).value();
        // The thread holds a plain pointer to the app. It stays valid because the destructor joins
        // before m_app is destroyed.
        m_main = std::thread([app = m_app.get()] { app->Run(); });
        m_mainBase = BaseOf("main");
        m_settingsBase = BaseOf("settings");
    }

    ~LoopbackAnswerTest() override {
        // Exit has to come before join, which would otherwise wait on a loop that goes on running.
        // Joining is needed too, since destroying a joinable std::thread ends the process. Both
        // checks allow for a constructor that returned early.
        if (m_app) m_app->Handle().Exit(0);
        if (m_main.joinable()) m_main.join();
    }

    // "/w/<token>/" of the window, and the port on the way.
    std::string BaseOf(const std::string& label) {
        auto address = m_app->Handle().PageAddress(label);
        EXPECT_TRUE(address);
        const std::string& text = *address;
        const auto portStart = text.find(':', 5) + 1;
        const auto pathStart = text.find('/', portStart);
        m_port = text.substr(portStart, pathStart - portStart);
        return text.substr(pathStart, text.size() - pathStart - std::string("index.html").size());
    }

    std::string Host() const { return "127.0.0.1:" + m_port; }
    tcp::endpoint Endpoint() const {
        return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(m_port))};
    }

    http::response<http::string_body> Fetch(const std::string& target, const Request& how = {}) {
        asio::io_context io;
        beast::tcp_stream stream(io);
        stream.connect(Endpoint());
        http::request<http::empty_body> request(how.method, target, 11);
        request.set(http::field::host, how.host.empty() ? Host() : how.host);
        // insert keeps fields of the same name that are already there, where set would replace
        // them; the tests with doubled headers depend on it.
        for (const auto& [name, value] : how.headers) request.insert(name, value);
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        // A response to HEAD may state the length of a body that is not sent. Without skip the
        // read would wait for it.
        if (how.method == http::verb::head) parser.skip(true);
        http::read(stream, buffer, parser);
        return parser.release();
    }

    struct Socket {
        asio::io_context io;
        websocket::stream<tcp::socket> ws{io};

        json Receive() {
            beast::flat_buffer buffer;
            ws.read(buffer);
            return json::parse(beast::buffers_to_string(buffer.data()));
        }
        void Send(const json& message) { ws.write(asio::buffer(message.dump())); }
    };

    std::unique_ptr<Socket> Connect(const std::string& base) {
        auto socket = std::make_unique<Socket>();
        socket->ws.next_layer().connect(Endpoint());
        // This has to come before the handshake, because the decorator changes the upgrade request
        // that the handshake sends.
        socket->ws.set_option(
            websocket::stream_base::decorator([origin = "http://" + Host()](websocket::request_type& request) {
                request.set(http::field::origin, origin);
            }));
        socket->ws.handshake(Host(), base + "ipc");
        return socket;
    }

    // Calls for `payload` as the answer, offering to fetch it; gives the answer frame.
    static json CallForBig(Socket& socket, const std::string& payload) {
        socket.Send(
            {{"kind", "invoke"}, {"id", 2}, {"cmd", "answer"}, {"args", {{"json", payload}}}, {"fetchLarge", true}});
        return socket.Receive();
    }

    static std::string AnswerId(const json& frame) {
        EXPECT_EQ(frame["kind"], "response");
        EXPECT_EQ(frame["ok"], true);
        EXPECT_FALSE(frame.contains("value")) << "the value went inline";
        const std::string id = frame.value("fetch", "");
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
        return id;
    }

    std::unique_ptr<framework::App> m_app;
    std::thread m_main;
    std::string m_port;
    std::string m_mainBase;
    std::string m_settingsBase;
};

TEST_F(LoopbackAnswerTest, ALargeAnswerIsFetchedExactlyOnceAndNeverCached) {
    auto socket = Connect(m_mainBase);
    const std::string payload = BigPayload();
    const json frame = CallForBig(*socket, payload);
    EXPECT_EQ(frame["id"], 2);
    const std::string address = m_mainBase + "answers/" + AnswerId(frame);

    const auto first = Fetch(address);
    EXPECT_EQ(first.result(), http::status::ok);
    EXPECT_EQ(first[http::field::content_type], "application/json; charset=utf-8");
    EXPECT_EQ(first[http::field::cache_control], "no-store");
    // Compared inside EXPECT_TRUE so that a failure prints a size and not two texts of 2 MB.
    EXPECT_TRUE(first.body() == payload) << first.body().size() << " bytes";

    EXPECT_EQ(Fetch(address).result(), http::status::not_found);

    // Each call gets its own id.
    const std::string again = AnswerId(CallForBig(*socket, payload));
    EXPECT_NE(m_mainBase + "answers/" + again, address);
}

TEST_F(LoopbackAnswerTest, SmallAnswersErrorsAndPagesThatDoNotOfferStayOnTheSocket) {
    auto socket = Connect(m_mainBase);
    socket->Send({{"kind", "invoke"}, {"id", 1}, {"cmd", "answer"}, {"args", {{"json", "[1]"}}}, {"fetchLarge", true}});
    EXPECT_EQ(socket->Receive(), json({{"kind", "response"}, {"id", 1}, {"ok", true}, {"value", {1}}}));
    // An error text is never held, however long.
    const std::string longError(2 * 1024 * 1024, 'e');
    socket->Send(
        {{"kind", "invoke"}, {"id", 2}, {"cmd", "fail"}, {"args", {{"error", longError}}}, {"fetchLarge", true}});
    EXPECT_EQ(socket->Receive(), json({{"kind", "response"}, {"id", 2}, {"ok", false}, {"error", longError}}));

    const std::string payload = BigPayload();
    for (const json& offer : {json(), json(false), json("yes")}) {
        json call = {{"kind", "invoke"}, {"id", 4}, {"cmd", "answer"}, {"args", {{"json", payload}}}};
        // Null stands for a call without the field. Together with false and "yes" this shows that
        // only the boolean true counts as an offer.
        if (!offer.is_null()) call["fetchLarge"] = offer;
        socket->Send(call);
        const json answer = socket->Receive();
        EXPECT_FALSE(answer.contains("fetch")) << offer.dump();
        EXPECT_TRUE(answer["value"] == json::parse(payload)) << offer.dump();
    }
}

TEST_F(LoopbackAnswerTest, RefusesOtherPagesSitesAndMethodsWithoutSpendingTheAnswer) {
    auto socket = Connect(m_mainBase);
    const std::string id = AnswerId(CallForBig(*socket, BigPayload()));
    const std::string address = m_mainBase + "answers/" + id;
    const std::string origin = "http://" + Host();
    struct Case {
        const char* name;
        std::string target;
        Request how;
        http::status status;
    };
    // An address that matches no answer of that window gives 404, a wrong Host, Origin or
    // Sec-Fetch-Site gives 403, and the methods tried besides GET give 405. Browsers mark a
    // request from another port of the same host as same-site, so that value is refused too.
    // Doubled headers are refused although the first one is right.
    const Case cases[] = {
        {"another window's page", m_settingsBase + "answers/" + id, {}, http::status::not_found},
        {"an unknown token", "/w/0123456789abcdef0123456789abcdef/answers/" + id, {}, http::status::not_found},
        {"an unknown id", m_mainBase + "answers/0123456789abcdef0123456789abcdef", {}, http::status::not_found},
        {"a foreign host", address, {.host = "evil.example:" + m_port}, http::status::forbidden},
        {"another site's request", address, {.headers = {{"Sec-Fetch-Site", "cross-site"}}}, http::status::forbidden},
        {"a same-site request", address, {.headers = {{"Sec-Fetch-Site", "same-site"}}}, http::status::forbidden},
        {"a second site mark",
         address,
         {.headers = {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Site", "cross-site"}}},
         http::status::forbidden},
        {"a foreign origin", address, {.headers = {{"Origin", "http://evil.example"}}}, http::status::forbidden},
        {"a second origin",
         address,
         {.headers = {{"Origin", origin}, {"Origin", "http://evil.example"}}},
         http::status::forbidden},
        {"HEAD", address, {.method = http::verb::head}, http::status::method_not_allowed},
        {"POST", address, {.method = http::verb::post}, http::status::method_not_allowed},
    };
    for (const Case& c : cases) EXPECT_EQ(Fetch(c.target, c.how).result(), c.status) << c.name;

    // What a browser sends for the page's own fetch.
    const auto own = Fetch(address, {.headers = {{"Sec-Fetch-Site", "same-origin"}, {"Origin", origin}}});
    // This proves that no refusal above spent the answer. It has to stay the last fetch, because
    // success uses the answer up.
    EXPECT_EQ(own.result(), http::status::ok);
}

TEST_F(LoopbackAnswerTest, AnswersOfAClosedSocketOrWindowAreDropped) {
    const std::string payload = BigPayload();
    // The server hears the close on its own thread, a moment after the client's close returns;
    // a fetch that comes first spends the answer, so each try holds a fresh one and waits longer.
    http::status status = http::status::ok;
    // Waits of 25, 50, 100 and so on up to 1600 ms make at most seven tries, 3175 ms in all.
    // status starts as ok only to enter the loop. Since each address is fetched once, a 404 cannot
    // come from an earlier fetch of it.
    for (int wait = 25; wait <= 1600 && status != http::status::not_found; wait *= 2) {
        auto closing = Connect(m_mainBase);
        const std::string address = m_mainBase + "answers/" + AnswerId(CallForBig(*closing, payload));
        closing->ws.close(websocket::close_code::normal);
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        status = Fetch(address).result();
    }
    EXPECT_EQ(status, http::status::not_found);

    auto open = Connect(m_settingsBase);
    const std::string ofWindow = m_settingsBase + "answers/" + AnswerId(CallForBig(*open, payload));
    m_app->Handle().ClosePage("settings");
    // No wait here: the answer is expected to be gone by the time ClosePage returns. The client
    // has not closed its socket, so the drop comes from closing the window.
    EXPECT_EQ(Fetch(ofWindow).result(), http::status::not_found);
}

}  // namespace
}  // namespace pinnacove
