/*
 * Tests the loopback server from the outside, with real HTTP requests and WebSocket connections to
 * 127.0.0.1. The fixture runs a test app with two assets and takes the port and the window's path
 * from the page address; the two tests at the end start a bare server to set its backlog or
 * timeout. To show that something was not sent, a test makes a later call or event and checks that
 * this arrives first. Listeners make a call before an event is emitted, because its answer proves
 * that their listen message was handled.
 */
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/loopback_server.h"
#include "main/dispatcher.h"
#include "support/brotli_fixture.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

const std::string kIndex = "<!doctype html><title>Pinnacove</title>";
const std::string kScript = std::string(5000, 'x') + "console.log(1)";

// m_app is built in the initializer list from MakeOptions, which fills m_fixture. m_fixture is
// therefore declared before m_app: it exists by then, and it is destroyed only after the app.
class LoopbackServerTest : public ::testing::Test {
protected:
    LoopbackServerTest() : m_app(MakeOptions()) {
        auto address = m_app.handle().PageAddress("main");
        EXPECT_TRUE(address);
        // http://127.0.0.1:<port>/w/<token>/index.html
        const std::string& text = *address;
        // The search starts past the colon of "http:" at index 4, so it finds the one before the
        // port. The base keeps its trailing slash, and callers append names such as "ipc"
        // directly.
        const auto portStart = text.find(':', 5) + 1;
        const auto pathStart = text.find('/', portStart);
        m_port = text.substr(portStart, pathStart - portStart);
        m_base = text.substr(pathStart, text.size() - pathStart - std::string("index.html").size());
    }

    testing::TestAppOptions MakeOptions() {
        m_fixture.Add("index.html", "text/html; charset=utf-8", kIndex);
        m_fixture.Add("assets/app-1a2b.js", "text/javascript; charset=utf-8", kScript);
        return {.assets = m_fixture.Sorted()};
    }

    // `extraHost` adds a second Host header after the first.
    http::response<http::string_body> get(const std::string& target, const std::string& host = {},
                                          const std::string& extraHost = {}) {
        asio::io_context io;
        beast::tcp_stream stream(io);
        stream.connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(m_port))));
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, host.empty() ? "127.0.0.1:" + m_port : host);
        if (!extraHost.empty()) request.insert(http::field::host, extraHost);
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        return response;
    }

    struct Socket {
        // Must outlive ws, so it is declared first. It is not run, because the socket is used with
        // blocking calls only.
        asio::io_context io;
        websocket::stream<tcp::socket> ws{io};

        json receive() {
            beast::flat_buffer buffer;
            ws.read(buffer);
            return json::parse(beast::buffers_to_string(buffer.data()));
        }
        void send(const json& message) { sendText(message.dump()); }
        // Takes raw text so that tests can send what json would not produce or should not have to
        // build: cut messages, control bytes and extreme nesting.
        void sendText(const std::string& text) { ws.write(asio::buffer(text)); }
    };

    // Opens the IPC socket; the handshake error is returned in `error`.
    // `extraOrigin` adds a second Origin header after the first.
    std::unique_ptr<Socket> connect(const std::string& path, const std::string& origin, beast::error_code& error,
                                    const std::string& extraOrigin = {}) {
        // The socket is returned even when the handshake fails, so callers go by error. Only the
        // handshake reports through it; a failed TCP connect throws.
        auto socket = std::make_unique<Socket>();
        socket->ws.next_layer().connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(m_port))));
        socket->ws.set_option(
            websocket::stream_base::decorator([origin, extraOrigin](websocket::request_type& request) {
                request.set(http::field::origin, origin);
                if (!extraOrigin.empty()) request.insert(http::field::origin, extraOrigin);
            }));
        socket->ws.handshake("127.0.0.1:" + m_port, path, error);
        return socket;
    }

    std::unique_ptr<Socket> connectIpc() {
        beast::error_code error;
        auto socket = connect(m_base + "ipc", "http://127.0.0.1:" + m_port, error);
        EXPECT_FALSE(error) << error.message();
        return socket;
    }

    testing::AssetFixture m_fixture;
    testing::TestApp m_app;
    std::string m_port;
    std::string m_base;  // "/w/<token>/"
};

TEST_F(LoopbackServerTest, ServesDecompressedAssetsUnderTheWindowPath) {
    auto page = get(m_base + "index.html?page=settings");
    EXPECT_EQ(page.result(), http::status::ok);
    EXPECT_EQ(page.body(), kIndex);
    EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ(page["Referrer-Policy"], "no-referrer");
    // Only this server's own code, and only its own socket.
    const std::string csp(page["Content-Security-Policy"]);
    EXPECT_NE(csp.find("default-src 'self'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("script-src 'self' 'unsafe-eval';"), std::string::npos) << csp;
    EXPECT_NE(csp.find("connect-src 'self' ws://127.0.0.1:" + m_port + ";"), std::string::npos) << csp;

    EXPECT_EQ(get(m_base).body(), kIndex);
    auto script = get(m_base + "assets/app-1a2b.js");
    EXPECT_EQ(script.result(), http::status::ok);
    EXPECT_EQ(script.body(), kScript);
    EXPECT_EQ(get(m_base + "assets/missing.js").result(), http::status::not_found);
}

TEST_F(LoopbackServerTest, RefusesUnknownTokensAndForeignHosts) {
    EXPECT_EQ(get("/w/0123456789abcdef0123456789abcdef/index.html").result(), http::status::not_found);
    EXPECT_EQ(get("/index.html").result(), http::status::not_found);
    EXPECT_EQ(get(m_base + "index.html", "evil.example:" + m_port).result(), http::status::forbidden);
    // localhost usually leads to the same machine, yet the Host must be the numeric address.
    EXPECT_EQ(get(m_base + "index.html", "localhost:" + m_port).result(), http::status::forbidden);
}

TEST_F(LoopbackServerTest, RefusesASecondHostOrOriginEvenAfterTheRightOne) {
    const std::string host = "127.0.0.1:" + m_port;
    const std::string origin = "http://" + host;
    // The second value is once foreign and once equal to the first, so the repetition itself is
    // refused, not just a wrong value.
    for (const std::string& second : {std::string("evil.example:") + m_port, host}) {
        EXPECT_EQ(get(m_base + "index.html", host, second).result(), http::status::forbidden) << second;
    }
    for (const std::string& second : {std::string("http://evil.example"), origin}) {
        beast::error_code error;
        connect(m_base + "ipc", origin, error, second);
        // upgrade_declined means that the server did answer, with something other than a switch to
        // WebSocket; a dropped connection would give another error.
        EXPECT_EQ(error, websocket::error::upgrade_declined) << second;
    }
    // With one correct Origin the same call succeeds, so the refusals above were due to the second
    // header.
    beast::error_code error;
    connect(m_base + "ipc", origin, error);
    EXPECT_FALSE(error) << error.message();
}

TEST_F(LoopbackServerTest, RefusesSocketsFromOtherOriginsOrTokens) {
    beast::error_code error;
    connect(m_base + "ipc", "http://evil.example", error);
    EXPECT_TRUE(error);
    connect("/w/ffffffffffffffffffffffffffffffff/ipc", "http://127.0.0.1:" + m_port, error);
    EXPECT_TRUE(error);
}

// The calls go out one at a time, and each answer is awaited before the next is sent, so the read
// with id 2 can rely on the write with id 1.
TEST_F(LoopbackServerTest, InvokesCommandsAndAnswersEachCallById) {
    auto socket = connectIpc();
    socket->send(
        {{"kind", "invoke"}, {"id", 1}, {"cmd", "set_layout_payload"}, {"args", {{"key", "k"}, {"payload", "[1]"}}}});
    EXPECT_EQ(socket->receive(), json({{"kind", "response"}, {"id", 1}, {"ok", true}, {"value", nullptr}}));

    socket->send({{"kind", "invoke"}, {"id", 2}, {"cmd", "get_layout_payload"}, {"args", {{"key", "k"}}}});
    // The payload comes back as the string "[1]" and not as an array.
    EXPECT_EQ(socket->receive(), json({{"kind", "response"}, {"id", 2}, {"ok", true}, {"value", "[1]"}}));

    socket->send({{"kind", "invoke"}, {"id", 3}, {"cmd", "no_such_command"}});
    EXPECT_EQ(socket->receive(),
              json({{"kind", "response"}, {"id", 3}, {"ok", false}, {"error", "Command no_such_command not found"}}));
    // Nothing is granted to a plug-in that the permission table does not name.
    socket->send({{"kind", "invoke"}, {"id", 4}, {"cmd", "plugin:nothing|here"}});
    EXPECT_EQ(socket->receive(), json({{"kind", "response"},
                                       {"id", 4},
                                       {"ok", false},
                                       {"error", "Command plugin:nothing|here not allowed by ACL"}}));
}

TEST_F(LoopbackServerTest, EchoesAnswerTheirIdOnlyBesideCalls) {
    auto socket = connectIpc();
    // Only an unsigned id is echoed; nothing else of the message comes back.
    socket->send({{"kind", "echo"}, {"id", -1}});
    socket->send({{"kind", "echo"}, {"id", "7"}});
    socket->send({{"kind", "echo"}});
    socket->send({{"kind", "echo"}, {"id", 7}, {"payload", std::string(1000, 'x')}});
    // The first three messages carry a negative id, a string and no id. Had one been answered, its
    // answer would be the first thing read here.
    EXPECT_EQ(socket->receive(), json({{"kind", "echo"}, {"id", 7}}));

    // An echo does not wait for the main thread, so it may pass a call sent before it.
    socket->send({{"kind", "invoke"}, {"id", 8}, {"cmd", "no_such_command"}});
    socket->send({{"kind", "echo"}, {"id", 9}});
    // A set of kind and id lets the two answers come in either order while still demanding both.
    std::set<std::string> kinds;
    for (int i = 0; i < 2; ++i) {
        const json answer = socket->receive();
        kinds.insert(answer["kind"].get<std::string>() + " " + answer["id"].dump());
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"echo 9", "response 8"}));
}

TEST_F(LoopbackServerTest, AnswersOfManyMegabytesArriveWholeAndExact) {
    auto socket = connectIpc();
    // Not a multiple of any frame or buffer size, with every base64 character in it.
    std::string payload;
    // 64 characters, so 32,769 rounds pass the bound of 2,097,159, and the text is 2,097,218 long
    // with its quotes. The quotes are part of the stored string here and have to be escaped on the
    // way.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    while (payload.size() < 2 * 1024 * 1024 + 7) payload += alphabet;
    payload = "\"" + payload + "\"";
    socket->send({{"kind", "invoke"},
                  {"id", 1},
                  {"cmd", "set_layout_payload"},
                  {"args", {{"key", "big"}, {"payload", payload}}}});
    EXPECT_EQ(socket->receive(), json({{"kind", "response"}, {"id", 1}, {"ok", true}, {"value", nullptr}}));
    // Read twice, to show that reading the payload leaves it in place.
    for (int id = 2; id <= 3; ++id) {
        socket->send({{"kind", "invoke"}, {"id", id}, {"cmd", "get_layout_payload"}, {"args", {{"key", "big"}}}});
        const json answer = socket->receive();
        EXPECT_EQ(answer["id"], id);
        EXPECT_EQ(answer["ok"], true);
        EXPECT_TRUE(answer["value"] == payload) << "answer of " << answer["value"].dump().size() << " bytes";
    }
}

TEST_F(LoopbackServerTest, EventsReachOnlyPagesThatListen) {
    auto listener = connectIpc();
    auto emitter = connectIpc();
    listener->send({{"kind", "listen"}, {"event", "launchpad:layout-reset"}});
    // A round trip makes sure the listen message was handled before anything is emitted.
    listener->send({{"kind", "invoke"}, {"id", 1}, {"cmd", "no_such_command"}});
    listener->receive();

    // The page does not listen for this name. If it were sent anyway, it would be read below
    // before the expected event.
    m_app.handle().Emit("unheard", "1");
    emitter->send({{"kind", "emit"}, {"event", "launchpad:layout-reset"}, {"payload", {{"reason", "test"}}}});
    EXPECT_EQ(listener->receive(),
              json({{"kind", "event"}, {"event", "launchpad:layout-reset"}, {"payload", {{"reason", "test"}}}}));

    // Both events have the name the page listens for and differ in window and payload. Reading 3
    // first shows that 2 did not reach the main window's page. The payload is given as JSON text,
    // so "3" arrives as a number.
    m_app.handle().EmitTo("settings", "launchpad:layout-reset", "2");
    m_app.handle().EmitTo("main", "launchpad:layout-reset", "3");
    EXPECT_EQ(listener->receive()["payload"], 3);
}

// Browsers fail the whole socket on a text frame that is not UTF-8: one bad byte in an event's
// payload must not cost the listening pages their channel.
TEST_F(LoopbackServerTest, EventsWithMalformedUtf8ArriveRepairedAndTheSocketLives) {
    auto listener = connectIpc();
    listener->send({{"kind", "listen"}, {"event", "launchpad:layout-reset"}});
    listener->send({{"kind", "invoke"}, {"id", 1}, {"cmd", "no_such_command"}});
    listener->receive();

    m_app.handle().Emit("launchpad:layout-reset", "\"bad \xFF byte\"");
    // The bad byte is replaced by U+FFFD, three bytes in UTF-8, and the text around it stays.
    EXPECT_EQ(listener->receive()["payload"], "bad \xEF\xBF\xBD byte");
    // A further round trip on the same socket shows that it outlived the repaired event.
    listener->send({{"kind", "invoke"}, {"id", 2}, {"cmd", "no_such_command"}});
    EXPECT_EQ(listener->receive()["id"], 2);
}

// A page whose socket dropped (here without a close frame) opens a new one on the same window
// path; the back end serves it like the first, calls and events alike.
TEST_F(LoopbackServerTest, APageThatLostItsSocketIsServedOnANewOne) {
    auto lost = connectIpc();
    lost->send({{"kind", "listen"}, {"event", "launchpad:shown"}});
    lost->send({{"kind", "invoke"}, {"id", 1}, {"cmd", "no_such_command"}});
    lost->receive();
    beast::error_code ignored;
    // Closes the TCP socket beneath the WebSocket, so no closing handshake takes place.
    lost->ws.next_layer().close(ignored);

    auto next = connectIpc();
    // The new socket sends its own listen message and may use id 1 again. The answer to that call
    // also shows that the listen message was handled before the event goes out.
    next->send({{"kind", "listen"}, {"event", "launchpad:shown"}});
    next->send(
        {{"kind", "invoke"}, {"id", 1}, {"cmd", "set_layout_payload"}, {"args", {{"key", "k"}, {"payload", "[2]"}}}});
    EXPECT_EQ(next->receive(), json({{"kind", "response"}, {"id", 1}, {"ok", true}, {"value", nullptr}}));
    m_app.handle().EmitTo("main", "launchpad:shown", "{\"n\":1}");
    EXPECT_EQ(next->receive(), json({{"kind", "event"}, {"event", "launchpad:shown"}, {"payload", {{"n", 1}}}}));

    // The window's token is still the only way in.
    beast::error_code refused;
    connect("/w/ffffffffffffffffffffffffffffffff/ipc", "http://127.0.0.1:" + m_port, refused);
    EXPECT_TRUE(refused);
}

std::string Nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST_F(LoopbackServerTest, RefusesMessagesNestedBeyondTheLimitAndKeepsServing) {
    const std::string tooDeep =
        "Failed to read the arguments of get_layout_payload: recursion limit exceeded: arrays and objects nest at "
        "most 127 levels deep";
    const std::string deep = Nested(100'000);  // about 200 KB, as a hostile page would send
    // For the rows at the edge, count from the message object as level one: Nested(127) as
    // arguments reaches level 128 and is refused, while an object holding Nested(125) takes 1 + 1
    // + 125 = 127 levels and is read. That row gets the command's own complaint, because its key
    // is an array and not a string.
    struct Case {
        const char* name;
        std::string args;
        json answer;
    };
    // The message itself is the first level: its arguments keep 126.
    const Case cases[] = {
        {"deep arguments", "{\"key\":" + deep + "}", tooDeep},
        {"deep value after the key", "{\"key\":\"k\",\"more\":" + deep + "}", tooDeep},
        {"deep arguments list", deep, tooDeep},
        {"one level too many", Nested(127), tooDeep},
        {"at the limit, read and refused by the command", "{\"key\":" + Nested(125) + "}",
         "invalid args `key` for command `get_layout_payload`"},
    };
    auto socket = connectIpc();
    std::uint64_t id = 0;
    for (const Case& c : cases) {
        ++id;
        // Written out as text, so that the client need not build or dump a value 100,000 levels
        // deep.
        socket->sendText(R"({"kind":"invoke","id":)" + std::to_string(id) + R"(,"cmd":"get_layout_payload","args":)" +
                         c.args + "}");
        const json answer = socket->receive();
        EXPECT_EQ(answer["id"], id) << c.name;
        EXPECT_EQ(answer["ok"], false) << c.name;
        const std::string error = answer.value("error", "");
        // Only the start is compared, so the error may go on after the expected text.
        EXPECT_EQ(error.substr(0, c.answer.get<std::string>().size()), c.answer.get<std::string>()) << c.name;
    }
    // Deep events and other kinds are dropped; the server goes on answering on every thread.
    for (int i = 0; i < 4; ++i) {
        socket->sendText(R"({"kind":"emit","event":"launchpad:layout-reset","payload":)" + deep + "}");
        socket->sendText(R"({"kind":"listen","event":"x","extra":)" + deep + "}");
    }
    auto second = connectIpc();
    // The dropped messages get no answer: the first thing read on the old socket is the answer to
    // call 99. Nothing was stored under "k" in this test, hence the null value.
    for (auto* s : {socket.get(), second.get()}) {
        s->send({{"kind", "invoke"}, {"id", 99}, {"cmd", "get_layout_payload"}, {"args", {{"key", "k"}}}});
        EXPECT_EQ(s->receive(), json({{"kind", "response"}, {"id", 99}, {"ok", true}, {"value", nullptr}}));
    }
}

// Answers on the socket until the one with `lastId`, by id.
std::map<std::uint64_t, json> AnswersUpTo(std::function<json()> receive, std::uint64_t lastId) {
    std::map<std::uint64_t, json> answers;
    for (;;) {
        json answer = receive();
        const std::uint64_t id = answer.value("id", std::uint64_t{0});
        answers[id] = std::move(answer);
        if (id == lastId) return answers;
    }
}

TEST_F(LoopbackServerTest, CallsWithALoneSurrogateAreRefusedNamingTheArgument) {
    struct Case {
        std::string command;
        std::string args;  // JSON text
        std::string error;
    };
    // The expected errors stop after "column " because the column moves with the length of the
    // command name and the digits of the id.
    std::vector<Case> cases;
    // Every command, whatever it takes: its arguments cannot be read as sent.
    for (const auto& entry : program::ProgramCommands()) {
        const std::string name(entry.name);
        // The high surrogate stands before the closing quote and gives the reason "unexpected end
        // of hex escape"; the low one in the next case stands alone and gives the other. There the
        // keep member comes first, to show that the argument named is the one affected.
        cases.push_back(
            {name, R"({"path":"C:\\a\ud800"})",
             "invalid args `path` for command `" + name + "`: unexpected end of hex escape at line 1 column "});
        cases.push_back(
            {name, R"({"keep":1,"url":"\udc00x"})",
             "invalid args `url` for command `" + name + "`: lone leading surrogate in hex escape at line 1 column "});
    }
    // Deeper fields are named by their argument and their place inside it.
    cases.push_back({"create_icon_entry", R"({"input":{"displayName":"A\uDBFF\u0020","targetPath":"C:\\x"}})",
                     "invalid args `input` for command `create_icon_entry`: lone leading surrogate in hex escape in "
                     "`displayName` at line 1 column "});
    // The argument is named first and the rest of the path follows the reason: "entries", then
    // "[1].payload". Positions count from 0, so this is the second entry.
    cases.push_back({"set_layout_payloads", R"({"entries":[{"key":"a","payload":"1"},{"key":"b","payload":"\ud800"}]})",
                     "invalid args `entries` for command `set_layout_payloads`: unexpected end of hex escape in "
                     "`[1].payload` at line 1 column "});
    cases.push_back({"ai_chat", R"({"requestId":"r","messages":[{"role":"user","content":"hi \udfff"}]})",
                     "invalid args `messages` for command `ai_chat`: lone leading surrogate in hex escape in "
                     "`[0].content` at line 1 column "});
    // A name that cannot be a command's is not found, arguments or not.
    cases.push_back({"launch_app\\ud800", R"({"path":"\ud800"})", "Command launch_app\xEF\xBF\xBD not found"});

    auto socket = connectIpc();
    std::uint64_t id = 0;
    for (const Case& c : cases) {
        // Ids start at 1, so the answer with id i belongs to cases[i - 1] below. The calls are
        // sent without waiting in between.
        socket->sendText(R"({"kind":"invoke","id":)" + std::to_string(++id) + R"(,"cmd":")" + c.command +
                         R"(","args":)" + c.args + "}");
    }
    // A plain call after them: every call before it was answered by then.
    socket->send({{"kind", "invoke"}, {"id", ++id}, {"cmd", "get_layout_payload"}, {"args", {{"key", "k"}}}});
    const auto answers = AnswersUpTo([&] { return socket->receive(); }, id);
    for (std::uint64_t i = 1; i <= cases.size(); ++i) {
        const Case& c = cases[i - 1];
        const auto found = answers.find(i);
        ASSERT_NE(found, answers.end()) << c.command << " " << c.args << " was not answered";
        EXPECT_EQ(found->second["ok"], false) << c.command;
        const std::string error = found->second.value("error", "");
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.command << " " << c.args;
    }
    EXPECT_EQ(answers.at(id)["ok"], true);
}

TEST_F(LoopbackServerTest, AMessageThatDoesNotReadIsAnsweredByItsIdWhenItHasOne) {
    auto socket = connectIpc();
    const std::string cut = R"({"kind":"invoke","id":71,"cmd":"get_layout_payload","args":{"key":)";
    // JSON does not allow a raw control byte inside a string, so this text is whole to its last
    // brace and still does not parse.
    const std::string rawControl =
        "{\"kind\":\"invoke\",\"id\":72,\"cmd\":\"get_layout_payload\",\"args\":{\"key\":\"a\x01\"}}";
    // No kind is given here, and an answer is expected all the same. The echo below does name
    // another kind and gets none.
    const std::string idFirst = "{\"id\":73,\"cmd\":\"x\",\"args\":[\x01]";
    socket->sendText(cut);
    socket->sendText(rawControl);
    socket->sendText(idFirst);
    // Without an id, or of another kind, nothing is answered.
    socket->sendText(R"({"kind":"invoke","cmd":"get_layout_payload","args":{)");
    socket->sendText(R"({"kind":"echo","id":74,"x":)");
    socket->send({{"kind", "invoke"}, {"id", 75}, {"cmd", "get_layout_payload"}, {"args", {{"key", "k"}}}});
    const auto answers = AnswersUpTo([&] { return socket->receive(); }, 75);
    // These are 71, 72, 73 and 75. An answer to the message without an id would be filed under 0
    // and one to the echo under 74; either would raise the count.
    EXPECT_EQ(answers.size(), 4u);
    for (const std::uint64_t unreadable : {71u, 72u, 73u}) {
        ASSERT_TRUE(answers.contains(unreadable)) << unreadable;
        const json& answer = answers.at(unreadable);
        EXPECT_EQ(answer["kind"], "response");
        EXPECT_EQ(answer["ok"], false);
        EXPECT_TRUE(answer.value("error", "").starts_with("Failed to read the IPC message: ")) << answer;
    }
    EXPECT_EQ(answers.at(75)["ok"], true);
}

TEST_F(LoopbackServerTest, DeepEventsReachNoPage) {
    auto listener = connectIpc();
    listener->send({{"kind", "listen"}, {"event", "launchpad:layout-reset"}});
    listener->send({{"kind", "invoke"}, {"id", 1}, {"cmd", "no_such_command"}});
    listener->receive();

    auto emitter = connectIpc();
    emitter->sendText(R"({"kind":"emit","event":"launchpad:layout-reset","payload":)" + Nested(100'000) + "}");
    emitter->send({{"kind", "emit"}, {"event", "launchpad:layout-reset"}, {"payload", "after"}});
    // Had the deep event been passed on, even with levels dropped, its array would arrive before
    // "after".
    EXPECT_EQ(listener->receive()["payload"], "after");
}

// A request that comes late on a kept connection still gets the whole wait for its answer to
// leave, not what remained of the wait for the request.
// A page that stops reading its socket (a hung renderer) must not make the back end hold every
// event sent to it from then on: past the backlog its socket is cut, and a new one is served.
TEST(LoopbackServerBacklog, APageThatStopsReadingLosesItsSocketAndCanOpenANewOne) {
    testing::AssetFixture fixture;
    fixture.Add("index.html", "text/html; charset=utf-8", kIndex);
    const auto assets = fixture.Sorted();
    framework::LoopbackServer::Handlers handlers;
    handlers.invoke = [](framework::InvokeRequest, framework::Responder responder) { responder.Resolve("null"); };
    // 524,288 bytes. The 400 events below carry 65,538 bytes of payload each, 26,215,200 in all,
    // or about 50 times as much.
    constexpr std::size_t kBacklog = 512 * 1024;
    asio::io_context io;
    auto started = framework::LoopbackServer::Start(io, framework::AssetTable(assets), std::move(handlers),
                                                    {.socketBacklogBytes = kBacklog});
    ASSERT_TRUE(started) << started.error();
    auto server = std::move(started).value();
    auto prefix = server->OpenWindow("main");
    ASSERT_TRUE(prefix);
    const std::string path = prefix->substr(prefix->find("/w/")) + "ipc";
    const std::string host = "127.0.0.1:" + std::to_string(server->Port());
    std::thread runner([&io] { io.run(); });

    struct Page {
        asio::io_context io;
        websocket::stream<tcp::socket> ws{io};
    };
    auto open = [&](Page& page) {
        page.ws.next_layer().open(tcp::v4());
        // Set before connecting, because TCP settles the scale of its receive window while it
        // connects. A small buffer keeps the client's side from taking in much of what the server
        // sends while the page does not read.
        page.ws.next_layer().set_option(asio::socket_base::receive_buffer_size(64 * 1024));
        page.ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server->Port()));
        page.ws.set_option(websocket::stream_base::decorator(
            [&](websocket::request_type& request) { request.set(http::field::origin, "http://" + host); }));
        page.ws.handshake(host, path);
        page.ws.write(asio::buffer(json({{"kind", "listen"}, {"event", "launchpad:shown"}}).dump()));
        // The answer to a call proves the listen message before it was handled.
        page.ws.write(asio::buffer(json({{"kind", "invoke"}, {"id", 1}, {"cmd", "ping"}}).dump()));
        beast::flat_buffer buffer;
        page.ws.read(buffer);
        EXPECT_EQ(json::parse(beast::buffers_to_string(buffer.data()))["id"], 1);
    };

    Page stalled;
    open(stalled);
    // Far more than the socket buffers and the backlog hold together.
    const std::string payload = "\"" + std::string(64 * 1024, 'x') + "\"";
    constexpr int kSent = 400;
    for (int i = 0; i < kSent; ++i) server->Emit("launchpad:shown", payload, std::nullopt);

    // Now the page reads again: it gets what was already on its way, then the cut.
    int received = 0;
    // An error is the expected end of the loop. If all 400 events arrived, the loop would end by
    // count with no error set, and both checks below would fail.
    beast::error_code error;
    while (received < kSent) {
        beast::flat_buffer buffer;
        stalled.ws.read(buffer, error);
        if (error) break;
        ++received;
    }
    EXPECT_LT(received, kSent);
    EXPECT_TRUE(error);

    Page next;
    open(next);
    server->Emit("launchpad:shown", "{\"n\":1}", std::nullopt);
    beast::flat_buffer buffer;
    next.ws.read(buffer);
    EXPECT_EQ(json::parse(beast::buffers_to_string(buffer.data()))["payload"], json({{"n", 1}}));

    // The thread has to be joined before io goes out of scope, since it is inside io.run until
    // then.
    server->Stop();
    io.stop();
    runner.join();
}

// Two waits follow each other on a kept connection, one for the request and one for its answer to
// leave. The test lets the first run nearly out and shows that the second starts afresh.
TEST(LoopbackServerHttpTimeout, AnAnswerGetsItsOwnTimeToLeaveAfterALateRequest) {
    using namespace std::chrono_literals;
    // Long enough that reading the answer fits well inside its own wait on a loaded machine.
    constexpr auto kTimeout = 6000ms;
    testing::AssetFixture fixture;
    fixture.Add("index.html", "text/html; charset=utf-8", kIndex);
    // Far more than the socket buffers hold, so that its writing waits for the reader.
    std::string big(8 * 1024 * 1024, '\0');
    // Gives 'a' at 0, 'p' at 1 and 'o' at 13. The pattern repeats every 169 characters, an odd
    // number, so losing or repeating a block of, say, 4096 bytes would shift the text and fail the
    // comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919 + i / 13) % 26);
    fixture.Add("big.txt", "text/plain", big);
    const auto assets = fixture.Sorted();

    asio::io_context io;
    auto started = framework::LoopbackServer::Start(io, framework::AssetTable(assets), {}, {.httpTimeout = kTimeout});
    ASSERT_TRUE(started) << started.error();
    auto server = std::move(started).value();
    auto prefix = server->OpenWindow("main");
    ASSERT_TRUE(prefix);
    const std::string base = prefix->substr(prefix->find("/w/"));
    std::thread runner([&io] { io.run(); });

    const std::string host = "127.0.0.1:" + std::to_string(server->Port());
    asio::io_context clientIo;
    tcp::socket socket(clientIo);
    socket.open(tcp::v4());
    // Kept small and set before connecting, so that the client's system cannot take in the whole
    // body while the test sleeps.
    socket.set_option(asio::socket_base::receive_buffer_size(64 * 1024));
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server->Port()));
    // Used for both reads, because a read may take in bytes past the end of its message and the
    // next one has to start with them.
    beast::flat_buffer buffer;
    // Only writes the request; the answer is read separately, so that the test can pause between
    // the two.
    auto get = [&](const std::string& target) {
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, host);
        request.keep_alive(true);
        http::write(socket, request);
    };
    get(base + "index.html");
    http::response<http::string_body> first;
    http::read(socket, buffer, first);
    ASSERT_EQ(first.result(), http::status::ok);

    // The next request comes late in the server's wait for it, and its answer is read only
    // after that wait has run out.
    std::this_thread::sleep_for(kTimeout * 4 / 5);
    get(base + "big.txt");
    // With 6000 ms, the request leaves after about 4800 ms and reading starts 1800 ms later, at
    // 6600. A wait carried over from the request would have ended at 6000. One that starts with
    // the answer lasts until about 10,800, which leaves some 4200 ms to read.
    std::this_thread::sleep_for(kTimeout * 3 / 10);
    http::response_parser<http::string_body> parser;
    parser.body_limit(big.size() + 1);
    beast::error_code error;
    http::read(socket, buffer, parser, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(parser.get().result(), http::status::ok);
    EXPECT_TRUE(parser.get().body() == big) << "got " << parser.get().body().size() << " of " << big.size() << " bytes";

    server->Stop();
    io.stop();
    runner.join();
}

}  // namespace
}  // namespace pinnacove
