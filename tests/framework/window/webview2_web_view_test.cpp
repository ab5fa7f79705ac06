/*
 * Drives the embedded web view against fake WebView2 objects, so that a test decides when, and
 * whether, the browser arrives. A view is handed out first and gets its controller later through
 * CompleteController; until then it must hold on to what it was told, and a failure there turns it
 * into a loopback view. Fake controllers record what reaches the browser, and the fake page
 * channel records what goes over the page socket. The last tests cover the choice between the two
 * kinds of view and the loading of the real loader library.
 */
#include "framework/window/webview2_web_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/process.h"
#include "framework/window/fake_page_channel.h"
#include "framework/window/fake_webview2.h"
#include "framework/window/web_view_choice.h"

namespace pinnacove {
namespace {

using framework::LoopbackWebViewFactory;
using framework::PageLoadEvent;
using framework::PageLoadStage;
using framework::TopFrameScript;
using framework::WebView;
using framework::WebView2WebViewFactory;
using framework::WebViewOptions;
using nlohmann::json;
using testing::FakePageChannel;
using testing::webview2::FakeController;
using testing::webview2::FakeLoader;

constexpr char kSettingsAddress[] = "http://127.0.0.1:4000/w/token-settings/index.html?page=settings";

// Holds a real hidden parent window and fakes for the browser side. Tests call Create when they
// want to act before the controller exists, and CreateStarted when that phase does not matter.
class WebView2WebViewTest : public ::testing::Test {
protected:
    WebView2WebViewTest() {
        m_parent = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(m_parent, nullptr);
        m_factory = MakeFactory();
    }
    ~WebView2WebViewTest() override {
        m_factory.reset();
        DestroyWindow(m_parent);
    }

    // Each call gives a factory with fresh state over the same fakes, so a test can change
    // m_loader first and then replace m_factory. The reasons for failures are gathered in
    // m_unavailable.
    std::unique_ptr<WebView2WebViewFactory> MakeFactory() {
        return std::make_unique<WebView2WebViewFactory>(
            m_loader.Loader(), std::filesystem::path(L"C:\\data\\WebView2"),
            std::make_unique<LoopbackWebViewFactory>(m_channel),
            [this](const std::string& reason) { m_unavailable.push_back(reason); });
    }

    std::unique_ptr<WebView> Create(const std::string& label, const WebViewOptions& options = {}) {
        auto view = m_factory->Create(label, m_parent, options);
        EXPECT_TRUE(view) << (view ? "" : view.error());
        return view ? std::move(view).value() : nullptr;
    }

    // Creates the view and hands it its controller.
    std::unique_ptr<WebView> CreateStarted(const std::string& label, FakeController& controller,
                                           const WebViewOptions& options = {}) {
        auto view = Create(label, options);
        // Completes the request on this thread before returning, so the caller gets a view that
        // already has its browser. The controller is used by address and must outlive the view,
        // which is why tests declare it first.
        m_loader.environment.CompleteController(S_OK, &controller);
        return view;
    }

    HWND m_parent = nullptr;
    FakeLoader m_loader;
    std::shared_ptr<FakePageChannel> m_channel = std::make_shared<FakePageChannel>();
    std::vector<std::string> m_unavailable;
    std::unique_ptr<WebView2WebViewFactory> m_factory;
};

TEST_F(WebView2WebViewTest, AppliesEachWindowsSettingsToItsBrowser) {
    WebViewOptions launchpad;
    launchpad.transparentBackground = true;
    launchpad.externalDrop = false;
    launchpad.devTools = false;
    launchpad.backgroundThrottling = false;
    WebViewOptions secondary;  // the settings and wallpaper-viewer windows: transparent, defaults otherwise
    secondary.transparentBackground = true;

    struct Case {
        const char* label;
        WebViewOptions options;
        // Empty means that the view must leave the setting alone, so the browser keeps its own
        // default; an explicit false must arrive as false.
        std::optional<bool> devTools;
        std::optional<bool> externalDrop;
        bool visibleWhileHidden;
    };
    for (const Case& c : {Case{"main", launchpad, false, false, true}, Case{"settings", secondary, {}, {}, false},
                          Case{"wallpaper-viewer", secondary, {}, {}, false}}) {
        SCOPED_TRACE(c.label);
        FakeController controller;
        auto view = CreateStarted(c.label, controller, c.options);
        ASSERT_TRUE(controller.background);
        EXPECT_EQ(controller.background->A, 0);
        EXPECT_EQ(controller.background->R, 0);
        EXPECT_EQ(controller.background->G, 0);
        EXPECT_EQ(controller.background->B, 0);
        EXPECT_EQ(controller.webView.settings.devTools, c.devTools);
        EXPECT_EQ(controller.externalDrop, c.externalDrop);
        // Hidden at creation, as every window is: only a throttled view is made invisible.
        EXPECT_EQ(controller.visible, c.visibleWhileHidden);
        // Showing makes both kinds visible, and hiding brings each back to its own state: `main`,
        // with throttling off, goes true, true, true, while `settings` goes false, true, false.
        view->HostVisibilityChanged(true);
        EXPECT_EQ(controller.visible, true);
        view->HostVisibilityChanged(false);
        EXPECT_EQ(controller.visible, c.visibleWhileHidden);
    }
    EXPECT_EQ(m_loader.environment.parents, std::vector<HWND>(3, m_parent));
}

TEST_F(WebView2WebViewTest, AnOpaqueWindowKeepsTheBrowsersBackground) {
    FakeController controller;
    auto view = CreateStarted("settings", controller);
    EXPECT_FALSE(controller.background);
}

TEST_F(WebView2WebViewTest, CallsMadeBeforeTheControllerRunInOrderOnceItExists) {
    // The controller is still outstanding here, so the view has to keep the init scripts, the
    // navigation and the scripts below. Address must give its answer already, before any browser
    // exists.
    auto view = Create("settings");
    view->AddInitScript("theme()");
    ASSERT_TRUE(view->Navigate("page=settings"));
    ASSERT_TRUE(view->Eval("first()"));
    view->AddInitScript("fonts()");
    ASSERT_TRUE(view->Eval("second()"));
    EXPECT_EQ(view->Address(), kSettingsAddress);

    FakeController controller;
    m_loader.environment.CompleteController(S_OK, &controller);
    // The init scripts are in before the page loads; the scripts wait for the page.
    EXPECT_EQ(controller.webView.calls, (std::vector<std::string>{"init:" + TopFrameScript("theme()"),
                                                                  std::string("navigate:") + kSettingsAddress,
                                                                  "init:" + TopFrameScript("fonts()")}));

    // StartNavigation gives true when the view cancels the navigation, so false means that this
    // page may load.
    EXPECT_FALSE(controller.webView.StartNavigation(kSettingsAddress));
    controller.webView.CompleteNavigation(true);
    ASSERT_EQ(controller.webView.calls.size(), 5u);
    EXPECT_EQ(controller.webView.calls[3], "eval:first()");
    EXPECT_EQ(controller.webView.calls[4], "eval:second()");

    ASSERT_TRUE(view->Eval("third()"));
    EXPECT_EQ(controller.webView.calls.back(), "eval:third()");
    // Nothing of this went over the page socket: the browser did it all.
    EXPECT_TRUE(m_channel->Take().empty());
}

TEST_F(WebView2WebViewTest, InitScriptsRunInTheTopFrameOnlyAndInTheGlobalScope) {
    // Frames inside the page leave by the early return, as their window is not window.top. Calling
    // eval through `(0,eval)` makes the call indirect, which JavaScript runs in the global scope;
    // a direct call would keep the script's declarations inside the wrapping function.
    EXPECT_EQ(TopFrameScript("a()"), "(function(){if(window!==window.top)return;(0,eval)(\"a()\");})();");
    // The script travels as a string literal, whatever it holds.
    const std::string tricky = "x = \"</script>\";\n// \\ end";
    const std::string wrapped = TopFrameScript(tricky);
    // The marker `(0,eval)(` is 9 characters long, so `open` is where the literal starts. For the
    // script `a()` the text cut out would be `"a()"` with its quotes, which parses back to `a()`.
    // The end is searched from the back, as the script itself might hold the same closing
    // characters.
    const auto open = wrapped.find("(0,eval)(") + 9;
    const auto close = wrapped.rfind(");})();");
    EXPECT_EQ(json::parse(wrapped.substr(open, close - open)), tricky);
}

TEST_F(WebView2WebViewTest, ReportsPageLoadsAndRefusesOtherSites) {
    FakeController controller;
    auto view = CreateStarted("settings", controller);
    std::vector<PageLoadEvent> loads;
    view->SetPageLoadHandler([&](const PageLoadEvent& event) { loads.push_back(event); });
    ASSERT_TRUE(view->Navigate("page=settings"));

    // The host alone decides here: the path is that of the window's own page, yet the navigation
    // is cancelled and must not be reported as a load.
    EXPECT_TRUE(controller.webView.StartNavigation("https://elsewhere.example/w/token-settings/index.html"));
    EXPECT_TRUE(loads.empty());

    EXPECT_FALSE(controller.webView.StartNavigation(kSettingsAddress));
    controller.webView.CompleteNavigation(true);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].stage, PageLoadStage::Started);
    EXPECT_EQ(loads[0].url, kSettingsAddress);
    EXPECT_EQ(loads[1].stage, PageLoadStage::Finished);
    EXPECT_EQ(loads[1].url, kSettingsAddress);
}

TEST_F(WebView2WebViewTest, BoundsFollowTheWindowAndFocusGoesIntoThePage) {
    FakeController controller;
    auto view = CreateStarted("main", controller);
    // The first bounds come from the parent's client area when the controller arrives, without any
    // HostResized call.
    RECT client{};
    GetClientRect(m_parent, &client);
    ASSERT_TRUE(controller.bounds);
    EXPECT_EQ(controller.bounds->right, client.right);
    EXPECT_EQ(controller.bounds->bottom, client.bottom);

    view->HostResized({1632, 932});
    EXPECT_EQ(controller.bounds->left, 0);
    EXPECT_EQ(controller.bounds->top, 0);
    EXPECT_EQ(controller.bounds->right, 1632);
    EXPECT_EQ(controller.bounds->bottom, 932);

    view->HostMoved();
    EXPECT_EQ(controller.parentMoves, 1);
    view->FocusContent();
    EXPECT_EQ(controller.focusMoves, 1);
}

TEST_F(WebView2WebViewTest, TellsWhenItsChildWindowsExist) {
    auto view = Create("main");
    int attached = 0;
    view->SetContentWindowsHandler([&] { ++attached; });
    EXPECT_EQ(attached, 0);
    FakeController controller;
    m_loader.environment.CompleteController(S_OK, &controller);
    EXPECT_EQ(attached, 1);
}

TEST_F(WebView2WebViewTest, TeardownReleasesEveryObjectOnce) {
    FakeController controller;
    {
        auto view = CreateStarted("main", controller, WebViewOptions{true, false, false, false});
        ASSERT_TRUE(view->Navigate(""));
        EXPECT_TRUE(controller.webView.HasNavigationHandlers());
        view->Close();  // the window manager, before it destroys the window
        // Close acts at once and does not leave the work to the destructor: the controller is
        // closed and both navigation handlers are off while the view object still exists.
        EXPECT_EQ(controller.closes, 1);
        EXPECT_FALSE(controller.webView.HasNavigationHandlers());
        EXPECT_EQ(controller.webView.removedHandlers, 2);
        view->HostResized({10, 10});  // the window's last messages reach nothing
    }
    // The destructor ran after an explicit Close and must not close a second time. A count of 1 is
    // what a fake has when nobody else holds it, so the view gave back each reference it took.
    EXPECT_EQ(controller.closes, 1);
    EXPECT_EQ(controller.refs.load(), 1u);
    EXPECT_EQ(controller.webView.refs.load(), 1u);
    EXPECT_EQ(controller.webView.settings.refs.load(), 1u);
    // The factory may keep the environment for later windows, so its count is checked only after
    // the factory is gone.
    m_factory.reset();
    EXPECT_EQ(m_loader.environment.refs.load(), 1u);
}

TEST_F(WebView2WebViewTest, AControllerThatArrivesAfterTheWindowWentIsClosed) {
    // The view dies while its controller is still being created. The completion then finds no view
    // to attach to and must close and release the controller itself, or a browser would stay
    // behind without an owner.
    Create("main").reset();
    FakeController controller;
    m_loader.environment.CompleteController(S_OK, &controller);
    EXPECT_EQ(controller.closes, 1);
    EXPECT_EQ(controller.refs.load(), 1u);
}

TEST_F(WebView2WebViewTest, OneUserDataFolderServesEveryWindow) {
    auto first = Create("main");
    auto second = Create("settings");
    // The list gets one entry for each environment asked for, so the two windows share one
    // environment; each still has its own controller request waiting.
    EXPECT_EQ(m_loader.folders, std::vector<std::wstring>{L"C:\\data\\WebView2"});
    EXPECT_EQ(m_loader.environment.Waiting(), 2u);
}

TEST_F(WebView2WebViewTest, AFailedControllerFallsBackToTheLoopbackPage) {
    auto view = Create("settings");
    view->AddInitScript("theme()");
    ASSERT_TRUE(view->Navigate("page=settings"));
    ASSERT_TRUE(view->Eval("early()"));
    // The failure comes after the view was handed out, so the same view object has to switch over
    // and take its init script, its page and its waiting script along to the loopback view.
    m_loader.environment.CompleteController(E_FAIL, nullptr);
    ASSERT_EQ(m_unavailable.size(), 1u);
    EXPECT_NE(m_unavailable[0].find("window `settings`"), std::string::npos) << m_unavailable[0];

    // An outside browser opening the address now gets what the loopback web view gives it.
    std::vector<PageLoadEvent> loads;
    view->SetPageLoadHandler([&](const PageLoadEvent& event) { loads.push_back(event); });
    m_channel->Notice("settings", "load-1", "started");
    const auto sent = m_channel->Take();
    // The start of the page releases what was given before the failure. The init scripts go first,
    // so that `theme()` is in place when `early()` runs.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload["kind"], "init-scripts");
    EXPECT_EQ(sent[0].payload["scripts"], json({"theme()"}));
    EXPECT_EQ(sent[1].payload["kind"], "eval");
    EXPECT_EQ(sent[1].payload["script"], "early()");
    m_channel->Notice("settings", "load-1", "finished");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].stage, PageLoadStage::Started);
    EXPECT_EQ(loads[1].stage, PageLoadStage::Finished);
}

TEST_F(WebView2WebViewTest, AFailedEnvironmentIsToldOnceAndLaterWindowsAreLoopbackViews) {
    m_loader.failure = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    m_factory = MakeFactory();
    auto first = Create("main");
    auto second = Create("settings");
    ASSERT_EQ(m_unavailable.size(), 1u);
    EXPECT_NE(m_unavailable[0].find("the WebView2 environment could not be created"), std::string::npos)
        << m_unavailable[0];
    // Two factories have been made in this test, the fixture's and the one above, yet the loader
    // was asked once. So making a factory does not create the environment; the first Create does.
    EXPECT_EQ(m_loader.folders.size(), 1u) << "the failure is kept, not tried again for each window";

    ASSERT_TRUE(second->Navigate("page=settings"));
    m_channel->Take();
    second->AddInitScript("theme()");
    m_channel->Notice("settings", "load-1", "started");
    const auto sent = m_channel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload["kind"], "init-scripts");
}

TEST_F(WebView2WebViewTest, ThePageSocketStillCarriesWindowEventsAndCloseRequests) {
    FakeController controller;
    auto view = CreateStarted("settings", controller);
    view->AddInitScript("theme()");
    ASSERT_TRUE(view->Navigate("page=settings"));
    // The connection and the wish to handle close requests come from notices on the page socket,
    // not from the browser's navigation events, of which there are none in this test.
    m_channel->Notice("settings", "load-1", "started");
    EXPECT_TRUE(view->IsPageConnected());
    m_channel->Notice("settings", "load-1", "close-requests", json{{"handle", true}});
    EXPECT_TRUE(view->HandlesCloseRequests());
    m_channel->Take();
    view->SendWindowEvent("resized", json{{"width", 10}, {"height", 20}});
    const auto sent = m_channel->Take();
    ASSERT_EQ(sent.size(), 1u) << "no init scripts, navigations or scripts go over the socket";
    EXPECT_EQ(sent[0].payload["kind"], "window-event");
}

// --- the choice between the two web views --------------------------------------------------

struct ChoiceRun {
    std::unique_ptr<framework::WebViewFactory> factory;
    std::string standardError;
    std::vector<std::string> told;
    int loads = 0;
};

// Runs the choice once over a fake loader and gives back the factory together with what was said
// on the way. `runtime` is the answer to the version query: a string stands for an installed
// runtime, an error for none. Standard error is captured around the choice alone.
ChoiceRun Choose(bool force, Result<std::string> runtime) {
    ChoiceRun run;
    auto loader = std::make_shared<FakeLoader>();
    framework::WebViewChoice choice;
    choice.forceLoopback = force;
    choice.loadLoader = [&run, loader, runtime]() -> Result<framework::WebView2Loader> {
        ++run.loads;
        auto made = loader->Loader();
        made.runtimeVersion = [runtime] { return runtime; };
        return made;
    };
    choice.userDataFolder = []() -> Result<std::filesystem::path> { return std::filesystem::path(L"C:\\data"); };
    choice.tellUser = [&run](const std::string& reason) { run.told.push_back(reason); };
    ::testing::internal::CaptureStderr();
    run.factory = framework::ChooseWebViewFactory(
        std::make_unique<LoopbackWebViewFactory>(std::make_shared<FakePageChannel>()), std::move(choice));
    run.standardError = ::testing::internal::GetCapturedStderr();
    return run;
}

TEST(WebViewChoiceTest, WithoutARuntimeTheLoopbackViewServesAndTheUserIsTold) {
    auto run = Choose(false, Err("no WebView2 runtime was found"));
    EXPECT_NE(dynamic_cast<LoopbackWebViewFactory*>(run.factory.get()), nullptr);
    EXPECT_EQ(run.standardError, "Warning: Failed to create the embedded web view: no WebView2 runtime was found\n");
    EXPECT_EQ(run.told, std::vector<std::string>{"no WebView2 runtime was found"});
}

TEST(WebViewChoiceTest, ARuntimeGivesTheEmbeddedViewAndTheVariableTheLoopbackOne) {
    auto embedded = Choose(false, std::string("130.0.0.0"));
    EXPECT_NE(dynamic_cast<WebView2WebViewFactory*>(embedded.factory.get()), nullptr);
    EXPECT_EQ(embedded.standardError, "");

    auto forced = Choose(true, std::string("130.0.0.0"));
    EXPECT_NE(dynamic_cast<LoopbackWebViewFactory*>(forced.factory.get()), nullptr);
    // Forcing wins over a runtime that is present: the loader is not even loaded. As this is a
    // wish and not a failure, there is neither a warning nor a message to the user.
    EXPECT_EQ(forced.loads, 0);
    EXPECT_EQ(forced.standardError, "");
    EXPECT_TRUE(forced.told.empty());
}

// The real loader library, copied beside this test by the build, under Wine: it loads, and it
// finds no runtime, so the program falls back.
TEST(WebView2LoaderTest, TheRealLoaderFindsNoRuntimeUnderWine) {
    auto program = ExecutablePath();
    ASSERT_TRUE(program);
    auto loader = framework::LoadWebView2Loader(program->parent_path() / framework::kWebView2LoaderName);
    ASSERT_TRUE(loader) << loader.error();
    // Loading and asking are separate steps: a missing runtime shows up as an error of this query
    // and not as a failure to load the library.
    auto version = loader->runtimeVersion();
    EXPECT_FALSE(version) << "a runtime answered: " << (version ? *version : std::string());
}

TEST(WebView2LoaderTest, AMissingLoaderIsAnError) {
    auto loader = framework::LoadWebView2Loader(L"C:\\nowhere\\WebView2Loader.dll");
    ASSERT_FALSE(loader);
    EXPECT_NE(loader.error().find("cannot load"), std::string::npos) << loader.error();
}

}  // namespace
}  // namespace pinnacove
