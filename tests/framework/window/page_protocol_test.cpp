// The loopback web view against the real application and page server: a page that connects
// over its WebSocket, announces its load and then receives its init scripts and the scripts
// that waited for it, exactly as the page module does it.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>  // Boost 1.74's Asio needs it before its own headers.

#include "framework/app.h"
#include "framework/window/loopback_web_view.h"
#include "framework/window/page_channel.h"

namespace pinnacove {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using nlohmann::json;
using tcp = asio::ip::tcp;

constexpr auto kTimeout = std::chrono::seconds(10);

// A page's IPC socket; every read gives up after kTimeout.
class PageSocket {
public:
    // Connects and upgrades with blocking calls that throw on failure, so a constructed PageSocket
    // is ready to send. The decorator has to be set before the handshake, since it edits the
    // upgrade request.
    PageSocket(const std::string& port, const std::string& path) {
        m_ws.next_layer().connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port))));
        m_ws.set_option(websocket::stream_base::decorator([port](websocket::request_type& request) {
            request.set(beast::http::field::origin, "http://127.0.0.1:" + port);
        }));
        m_ws.handshake("127.0.0.1:" + port, path);
    }

    // The temporary string from dump() lives until the end of the statement, which is enough
    // because write() blocks until it has been sent.
    void Send(const json& message) { m_ws.write(asio::buffer(message.dump())); }

    // Runs one asynchronous read on this thread, because a blocking read could not be given a
    // deadline. Both a time-out and a read error give nullopt; text that is not JSON makes parse()
    // throw.
    std::optional<json> Receive() {
        beast::flat_buffer buffer;
        // Empty means the read has not completed, which a default error_code could not express, as
        // that one means success.
        std::optional<beast::error_code> result;
        m_ws.async_read(buffer, [&](beast::error_code ec, std::size_t) { result = ec; });
        // An earlier run that ran out of work leaves the context stopped, and without restart()
        // the next run would return at once.
        m_io.restart();
        m_io.run_for(kTimeout);
        if (!result) {
            // The pending read refers to the local `buffer` and `result`, so it is cancelled and
            // its handler run to the end before they go out of scope.
            m_ws.next_layer().cancel();
            m_io.restart();
            m_io.run();
            return std::nullopt;
        }
        if (*result) return std::nullopt;
        return json::parse(beast::buffers_to_string(buffer.data()));
    }

private:
    // Declared before m_ws, which is built on it and must be destroyed first.
    asio::io_context m_io;
    websocket::stream<tcp::socket> m_ws{m_io};
};

// A real application whose main loop runs on a thread of its own.
class RunningApp {
public:
    RunningApp() {
        framework::AppBuilder builder;
        builder.Config({"com.example.window-test", "Test", "0.0.0"})
            .Loop(framework::CreatePortableMainLoop())
            .Threads(1, 1);
        auto app = builder.Build();
        EXPECT_TRUE(app) << (app ? "" : app.error());
        // Leaves m_app null and m_main not joinable, the two states the destructor checks for.
        if (!app) return;
        m_app = std::move(app).value();
        m_main = std::thread([app = m_app.get()] { app->Run(); });
    }
    ~RunningApp() {
        // The loop is told to exit before the join, which would otherwise wait for Run() forever.
        if (m_app) m_app->Handle().Exit(0);
        if (m_main.joinable()) m_main.join();
    }

    framework::AppHandle Handle() const { return m_app->Handle(); }

    // Runs `fn` on the main thread and waits for it.
    template <class F>
    bool OnMain(F fn) {
        // Shared with the posted task, so the promise still exists if the task runs after this
        // call has timed out.
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        Handle().Main().Post([fn = std::move(fn), done]() mutable {
            fn();
            done->set_value();
        });
        return future.wait_for(kTimeout) == std::future_status::ready;
    }

private:
    std::unique_ptr<framework::App> m_app;
    std::thread m_main;
};

// The view and its factory are made, used and destroyed on the main thread, while the test's own
// thread plays the page over a socket.
TEST(PageProtocolTest, APageThatAnnouncesItsLoadGetsItsInitScriptsThenTheWaitingScripts) {
    RunningApp app;
    std::unique_ptr<framework::LoopbackWebViewFactory> factory;
    std::unique_ptr<framework::WebView> view;
    std::promise<framework::PageLoadEvent> started;
    std::string address;
    ASSERT_TRUE(app.OnMain([&] {
        factory = std::make_unique<framework::LoopbackWebViewFactory>(framework::CreateAppPageChannel(app.Handle()));
        auto created = factory->Create("main", nullptr, {});
        ASSERT_TRUE(created);
        view = std::move(created).value();
        view->SetPageLoadHandler([&started](const framework::PageLoadEvent& event) {
            if (event.stage == framework::PageLoadStage::Started) started.set_value(event);
        });
        view->AddInitScript("document.title = 'init'");
        ASSERT_TRUE(view->Navigate(""));
        // No page is connected yet, so this script has to wait; it is the second message the page
        // receives below.
        ASSERT_TRUE(view->Eval("window.waited = true"));
        address = view->Address();
    }));

    // "http://127.0.0.1:<port>/w/<token>/index.html"
    const auto portStart = address.find(':', 5) + 1;
    const auto pathStart = address.find('/', portStart);
    const std::string port = address.substr(portStart, pathStart - portStart);
    auto token = framework::PageTokenOf(address);
    ASSERT_TRUE(token);

    PageSocket page(port, "/w/" + *token + "/ipc");
    // The page module's order: listen first, then announce; one socket keeps that order.
    page.Send({{"kind", "listen"}, {"event", framework::kPageCommandEvent}});
    page.Send({{"kind", "emit"},
               {"event", framework::kPageNoticeEvent},
               {"payload", {{"token", *token}, {"load", "load-1"}, {"notice", "started"}, {"url", address}}}});

    auto startedFuture = started.get_future();
    ASSERT_EQ(startedFuture.wait_for(kTimeout), std::future_status::ready);
    EXPECT_EQ(startedFuture.get().url, address);

    auto init = page.Receive();
    ASSERT_TRUE(init);
    EXPECT_EQ((*init)["kind"], "event");
    EXPECT_EQ((*init)["event"], framework::kPageCommandEvent);
    EXPECT_EQ((*init)["payload"]["kind"], "init-scripts");
    EXPECT_EQ((*init)["payload"]["token"], *token);
    EXPECT_EQ((*init)["payload"]["load"], "load-1");
    EXPECT_EQ((*init)["payload"]["scripts"], json({"document.title = 'init'"}));

    auto waited = page.Receive();
    ASSERT_TRUE(waited);
    EXPECT_EQ((*waited)["payload"]["kind"], "eval");
    EXPECT_EQ((*waited)["payload"]["script"], "window.waited = true");

    bool connected = false;
    ASSERT_TRUE(app.OnMain([&] {
        connected = view->IsPageConnected();
        // The view goes before the factory that made it, and both go while the main loop still
        // runs.
        view.reset();
        factory.reset();
    }));
    EXPECT_TRUE(connected);
}

}  // namespace
}  // namespace pinnacove
