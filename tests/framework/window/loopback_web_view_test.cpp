/*
 * Plays the page's side of the conversation with a LoopbackWebView by sending notices through
 * FakePageChannel and reading the commands that come back. A "started" notice makes the document
 * with that load id the current one; later commands carry the id, and notices from another load
 * are dropped. Until a document has started, scripts wait in the view. The fixture opens one view,
 * labelled "settings", and navigates it, so each test begins with an address but no connected
 * page.
 */
#include "framework/window/loopback_web_view.h"

#include <gtest/gtest.h>

#include "framework/window/fake_page_channel.h"

namespace pinnacove {
namespace {

using framework::LoopbackWebViewFactory;
using framework::PageLoadEvent;
using framework::PageLoadStage;
using framework::WebView;
using nlohmann::json;

class LoopbackWebViewTest : public ::testing::Test {
protected:
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow. The final Take discards whatever the first navigation emitted, so tests see only
    // their own commands.
    LoopbackWebViewTest() {
        auto view = m_factory.Create("settings", nullptr, {});
        EXPECT_TRUE(view);
        m_view = std::move(view).value();
        m_view->SetPageLoadHandler([this](const PageLoadEvent& event) { m_loads.push_back(event); });
        EXPECT_TRUE(m_view->Navigate("page=settings"));
        m_channel->Take();
    }

    // The kinds and bodies of the page commands sent since the last look.
    std::vector<json> Commands() {
        // Reading empties the channel's record, so a second call returns only newer commands. The
        // label, event and token of each are checked here and need no check in the tests.
        std::vector<json> commands;
        for (auto& sent : m_channel->Take()) {
            EXPECT_EQ(sent.label, "settings");
            EXPECT_EQ(sent.event, framework::kPageCommandEvent);
            EXPECT_EQ(sent.payload["token"], testing::FakePageChannel::TokenFor("settings"));
            commands.push_back(sent.payload);
        }
        return commands;
    }

    // The order of these members matters: the factory is initialised from the channel, and in
    // destruction the view goes before the factory and the channel.
    std::shared_ptr<testing::FakePageChannel> m_channel = std::make_shared<testing::FakePageChannel>();
    LoopbackWebViewFactory m_factory{m_channel};
    std::unique_ptr<WebView> m_view;
    std::vector<PageLoadEvent> m_loads;
};

TEST_F(LoopbackWebViewTest, RunsInitScriptsAtEveryLoadBeforeTheScriptsThatWaitedForThePage) {
    m_view->AddInitScript("theme()");
    m_view->AddInitScript("fonts()");
    // Success means the script was accepted; with no page yet, it is queued.
    ASSERT_TRUE(m_view->Eval("early()"));
    EXPECT_TRUE(Commands().empty()) << "nothing can reach a page that is not there";
    EXPECT_FALSE(m_view->IsPageConnected());

    m_channel->Notice("settings", "load-1", "started");
    // Both init scripts travel in one command, so there are two commands and not three. They come
    // first so that early() can rely on what they set up.
    auto first = Commands();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["kind"], "init-scripts");
    EXPECT_EQ(first[0]["scripts"], json({"theme()", "fonts()"}));
    EXPECT_EQ(first[0]["load"], "load-1");
    EXPECT_EQ(first[1]["kind"], "eval");
    EXPECT_EQ(first[1]["script"], "early()");
    EXPECT_EQ(first[1]["load"], "load-1");
    EXPECT_TRUE(m_view->IsPageConnected());

    ASSERT_TRUE(m_view->Eval("now()"));
    auto direct = Commands();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0]["script"], "now()");

    // A reload is a new load: the init scripts run again, the early script does not.
    m_channel->Notice("settings", "load-2", "started");
    auto second = Commands();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["kind"], "init-scripts");
    EXPECT_EQ(second[0]["load"], "load-2");
}

TEST_F(LoopbackWebViewTest, ReportsLoadStagesOfTheCurrentDocumentOnly) {
    m_channel->Notice("settings", "old", "started");
    m_channel->Notice("settings", "new", "started");
    // The load "old" was replaced by "new", so its end is dropped: four notices make three events.
    m_channel->Notice("settings", "old", "finished");
    m_channel->Notice("settings", "new", "finished");
    ASSERT_EQ(m_loads.size(), 3u);
    EXPECT_EQ(m_loads[0].stage, PageLoadStage::Started);
    EXPECT_EQ(m_loads[1].stage, PageLoadStage::Started);
    EXPECT_EQ(m_loads[2].stage, PageLoadStage::Finished);
    // The notices carried no address, so the event reports the one the view navigated to.
    EXPECT_EQ(m_loads[2].url, "http://127.0.0.1:4000/w/token-settings/index.html?page=settings");
}

TEST_F(LoopbackWebViewTest, TakesThePagesOwnAddressOnlyWhenItIsThisWindowsPage) {
    const std::string base = "http://127.0.0.1:4000/w/token-settings/";
    // The page may report a changed query, as long as the address stays below this window's base.
    m_channel->Notice("settings", "a", "started", {{"url", base + "index.html?page=settings&tab=ai"}});
    // The same path on another host is not accepted. The load still counts, but its event falls
    // back to the navigated address.
    m_channel->Notice("settings", "b", "started", {{"url", "https://elsewhere.example/w/token-settings/"}});
    ASSERT_EQ(m_loads.size(), 2u);
    EXPECT_EQ(m_loads[0].url, base + "index.html?page=settings&tab=ai");
    EXPECT_EQ(m_loads[1].url, base + "index.html?page=settings");
}

TEST_F(LoopbackWebViewTest, IgnoresNoticesThatAreMalformedOrNameNoOpenPage) {
    // A load id of 65 characters is refused as too long.
    const std::string longLoad(65, 'x');
    // Sent through Deliver, because Notice would fill in a valid token and load. Each row spoils
    // one thing: the JSON itself, its shape, a missing token or load, a load that is empty, too
    // long or not a text, another window's token, and an unknown notice.
    const std::vector<std::string> payloads = {
        "not json",
        "[1,2]",
        R"({"load":"l","notice":"started"})",
        R"({"token":"token-settings","notice":"started"})",
        R"({"token":"token-settings","load":"","notice":"started"})",
        R"({"token":"token-settings","load":")" + longLoad + R"(","notice":"started"})",
        R"({"token":"token-settings","load":7,"notice":"started"})",
        R"({"token":"token-main","load":"l","notice":"started"})",
        R"({"token":"token-settings","load":"l","notice":"unheard-of"})",
    };
    for (const auto& payload : payloads) {
        m_channel->Deliver(payload);
        // Checked after each payload, so a failure names the one that got through.
        EXPECT_FALSE(m_view->IsPageConnected()) << payload;
    }
    EXPECT_TRUE(m_loads.empty());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(LoopbackWebViewTest, AnUnloadedPageMakesScriptsWaitAgain) {
    m_channel->Notice("settings", "l1", "started");
    // Leaves the view without a current document, the same state as before the first load.
    m_channel->Notice("settings", "l1", "unloading");
    EXPECT_FALSE(m_view->IsPageConnected());
    ASSERT_TRUE(m_view->Eval("later()"));
    EXPECT_TRUE(Commands().empty());
    m_channel->Notice("settings", "l2", "started");
    auto commands = Commands();
    // No init script was added, so the waiting script is the only command, addressed to the new
    // load.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["script"], "later()");
    EXPECT_EQ(commands[0]["load"], "l2");
}

TEST_F(LoopbackWebViewTest, HandlesCloseRequestsOnlyWhileTheAskingDocumentIsLoaded) {
    m_channel->Notice("settings", "l1", "started");
    EXPECT_FALSE(m_view->HandlesCloseRequests());
    m_channel->Notice("settings", "l1", "close-requests", {{"handle", true}});
    EXPECT_TRUE(m_view->HandlesCloseRequests());
    // The member has to be a boolean. The text "yes" is ignored and the earlier true stays in
    // force.
    m_channel->Notice("settings", "l1", "close-requests", {{"handle", "yes"}});
    EXPECT_TRUE(m_view->HandlesCloseRequests()) << "a malformed notice changes nothing";
    // The wish belongs to the document that asked, so a new load clears it and the late notice
    // from l1 cannot bring it back.
    m_channel->Notice("settings", "l2", "started");
    EXPECT_FALSE(m_view->HandlesCloseRequests()) << "the new document has not asked";
    m_channel->Notice("settings", "l1", "close-requests", {{"handle", true}});
    EXPECT_FALSE(m_view->HandlesCloseRequests()) << "the old document has no say";
}

TEST_F(LoopbackWebViewTest, NavigatingSendsTheOpenPageToTheNewAddress) {
    m_channel->Notice("settings", "l1", "started");
    // The command carries l1, since the document still on screen is the one that has to act on it.
    // The view already reports the new address but counts as disconnected until the next
    // "started".
    ASSERT_TRUE(m_view->Navigate("page=settings&tab=about"));
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["kind"], "navigate");
    EXPECT_EQ(commands[0]["load"], "l1");
    EXPECT_EQ(commands[0]["url"], "http://127.0.0.1:4000/w/token-settings/index.html?page=settings&tab=about");
    EXPECT_EQ(m_view->Address(), commands[0]["url"]);
    EXPECT_FALSE(m_view->IsPageConnected()) << "the new document has not started yet";
}

TEST_F(LoopbackWebViewTest, SendsWindowEventsOnlyToAConnectedPage) {
    // Unlike scripts, window events do not wait: this one is lost, and after the page starts only
    // the second is sent.
    m_view->SendWindowEvent("focus-changed", {{"focused", true}});
    EXPECT_TRUE(Commands().empty());
    m_channel->Notice("settings", "l1", "started");
    m_view->SendWindowEvent("focus-changed", {{"focused", true}});
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["kind"], "window-event");
    EXPECT_EQ(commands[0]["event"], "focus-changed");
    EXPECT_EQ(commands[0]["payload"], json({{"focused", true}}));
}

TEST_F(LoopbackWebViewTest, RefusesScriptsBeyondTheWaitingLimit) {
    // No page has started, so nothing leaves the queue and it fills to exactly the limit. The next
    // script gets an error that names the window.
    for (std::size_t i = 0; i < framework::kMaxWaitingScripts; ++i) ASSERT_TRUE(m_view->Eval("s()"));
    auto refused = m_view->Eval("one_too_many()");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("window `settings`"), std::string::npos) << refused.error();
}

TEST_F(LoopbackWebViewTest, AFailedNavigationKeepsThePreviousPage) {
    // Set after the fixture's own navigation, so only the second one fails. The channel's text is
    // appended to the view's message, and the address stays that of the first.
    m_channel->failingLabel = "settings";
    auto navigated = m_view->Navigate("page=other");
    ASSERT_FALSE(navigated);
    EXPECT_EQ(navigated.error(), "Failed to navigate window `settings`: no address for settings");
    EXPECT_EQ(m_view->Address(), "http://127.0.0.1:4000/w/token-settings/index.html?page=settings");
}

TEST_F(LoopbackWebViewTest, DroppingTheViewTellsThePageAndRetiresItsAddress) {
    m_channel->Notice("settings", "l1", "started");
    // The view is gone from here on, so the rest looks only at the channel and the recorded loads.
    m_view.reset();
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["kind"], "closed");
    EXPECT_EQ(m_channel->closedPages, std::vector<std::string>{"settings"});
    // The page's later notices find no one.
    m_channel->Notice("settings", "l1", "finished");
    // The one event is the start of l1. The factory still listens, but the token no longer leads
    // to a view.
    EXPECT_EQ(m_loads.size(), 1u);
}

TEST(LoopbackWebViewFactoryTest, StopsListeningWhenDropped) {
    auto channel = std::make_shared<testing::FakePageChannel>();
    {
        LoopbackWebViewFactory factory(channel);
        // The factory itself registers the listener: the count is 1 before it has created any
        // view.
        EXPECT_EQ(channel->ListenerCount(), 1u);
    }
    EXPECT_EQ(channel->ListenerCount(), 0u);
}

TEST(PageTokenTest, ReadsTheTokenFromAPageAddress) {
    struct Case {
        std::string address;
        std::string token;  // empty: no token
    };
    // The token is the text between /w/ and the next slash. An empty segment gives none, and
    // neither does an address that ends right after the segment, as in the last row.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:5000/w/abc123/index.html", "abc123"},
        {"http://127.0.0.1:5000/w/abc123/index.html?page=settings", "abc123"},
        {"http://127.0.0.1:5000/w//index.html", ""},
        {"http://127.0.0.1:5000/index.html", ""},
        {"http://127.0.0.1:5000/w/abc123", ""},
    };
    for (const auto& c : cases) {
        auto token = framework::PageTokenOf(c.address);
        if (c.token.empty()) {
            EXPECT_FALSE(token) << c.address;
        } else {
            // Asserted before the token is dereferenced.
            ASSERT_TRUE(token) << c.address;
            EXPECT_EQ(*token, c.token);
        }
    }
}

}  // namespace
}  // namespace pinnacove
