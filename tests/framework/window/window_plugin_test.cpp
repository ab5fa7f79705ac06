/*
 * Drives the window plugin the way a page would, with a mock window manager behind it, and checks
 * both the manager calls and the JSON answers. The fixture attaches the mock to a window system
 * that the plugin shares, and its helper turns a command, arguments and a calling window into one
 * recorded answer. Tables of cases cover accepted and refused commands, and the remaining tests
 * cover manager errors, unknown commands and a system with no manager attached. Expectations have
 * to be in place before the command runs, because the strict mock fails on calls nobody announced.
 */
#include "framework/window/window_plugin.h"

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/window/mock_window_manager.h"

namespace pinnacove {
namespace {

using framework::PixelUnit;
using nlohmann::json;
using ::testing::Return;
using ::testing::StrictMock;

// Sizes are compared exactly, which works because the values used here, such as 100.5, have exact
// double representations.
MATCHER_P3(SizeIs, width, height, unit, "") {
    return arg.width == width && arg.height == height && arg.unit == unit;
}
MATCHER_P3(PositionIs, x, y, unit, "") {
    return arg.x == x && arg.y == y && arg.unit == unit;
}

// Keeps apart three outcomes: the plugin recognised the command (`handled`), it replied before
// returning (`answered`), and the reply was a success (`ok`). `value` holds the result, or the
// error message as a JSON string.
struct Answer {
    bool handled = false;
    bool answered = false;
    bool ok = false;
    json value;
};

class WindowPluginTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the plugin receives the system first
    // and the manager is attached to it afterwards.
    WindowPluginTest() { m_system->Attach(m_windows); }

    // Calls "plugin:window|<command>" as the page of `caller` would.
    Answer Call(const std::string& command, json args = json::object(), const std::string& caller = "main") {
        Answer answer;
        framework::InvokeRequest request;
        request.command = "plugin:window|" + command;
        request.args = std::move(args);
        // This is the window the call comes from. The window to act on can be named separately by
        // `label` in the arguments.
        request.windowLabel = caller;
        {
            // The callback writes into `answer` by reference. The inner block destroys the
            // responder before `answer` is returned, so a rejection sent on destruction is still
            // recorded.
            framework::Responder responder(request.command, [&answer](bool ok, std::string text) {
                answer.ok = ok;
                // The reply must be valid JSON text, because parse throws on anything else; an
                // error message therefore arrives as a quoted string.
                answer.value = json::parse(text);
            });
            answer.handled = m_plugin.HandleCommand(m_app, command, request, responder);
            // A responder dropped unanswered rejects on its own; that is the application's part.
            answer.answered = responder.Answered();
        }
        return answer;
    }

    // Being strict, the mock fails a test on any call without an expectation, which is how refused
    // commands are shown to leave the windows alone.
    std::shared_ptr<StrictMock<testing::MockWindowManager>> m_windows =
        std::make_shared<StrictMock<testing::MockWindowManager>>();
    std::shared_ptr<framework::WindowSystem> m_system = std::make_shared<framework::WindowSystem>();
    // Must stay below `m_system`, since members are initialised in declaration order and this one
    // takes a copy of that pointer.
    framework::WindowPlugin m_plugin{m_system};
    // The handle wraps a null core, so the plugin runs here with no application behind it.
    framework::AppHandle m_app{std::shared_ptr<framework::AppCore>()};
};

TEST_F(WindowPluginTest, RunsEachCommandOnTheCallingWindowAndAnswersItsResult) {
    using Mock = StrictMock<testing::MockWindowManager>;
    // `expect` sets up the one manager call the command should cause, and `answer` is the JSON the
    // page should get back, null for commands that only report success.
    struct Case {
        std::string command;
        json args;
        std::function<void(Mock&)> expect;
        json answer;
    };
    // The work area is 1040 high and the monitor 1080, so an answer that swapped the two sizes
    // would not match.
    framework::MonitorInfo monitor{"\\\\.\\DISPLAY1", {0, 0}, {1920, 1080}, {0, 0}, {1920, 1040}, 1.5};
    // Empty braces make `args` a JSON null, not an empty object, so commands without arguments are
    // also shown to accept null.
    const std::vector<Case> cases = {
        {"show", {}, [](Mock& m) { EXPECT_CALL(m, Show("main")).WillOnce(Return(Status{})); }, nullptr},
        {"hide", {}, [](Mock& m) { EXPECT_CALL(m, Hide("main")).WillOnce(Return(Status{})); }, nullptr},
        {"close", {}, [](Mock& m) { EXPECT_CALL(m, Close("main")).WillOnce(Return(Status{})); }, nullptr},
        {"set_focus", {}, [](Mock& m) { EXPECT_CALL(m, SetFocus("main")).WillOnce(Return(Status{})); }, nullptr},
        {"start_dragging",
         {},
         [](Mock& m) { EXPECT_CALL(m, StartDragging("main")).WillOnce(Return(Status{})); },
         nullptr},
        {"minimize", {}, [](Mock& m) { EXPECT_CALL(m, Minimize("main")).WillOnce(Return(Status{})); }, nullptr},
        {"toggle_maximize",
         {},
         [](Mock& m) { EXPECT_CALL(m, ToggleMaximize("main")).WillOnce(Return(Status{})); },
         nullptr},
        {"unminimize", {}, [](Mock& m) { EXPECT_CALL(m, Unminimize("main")).WillOnce(Return(Status{})); }, nullptr},
        {"is_visible",
         {},
         [](Mock& m) { EXPECT_CALL(m, IsVisible("main")).WillOnce(Return(Result<bool>(true))); },
         true},
        {"is_maximized",
         {},
         [](Mock& m) { EXPECT_CALL(m, IsMaximized("main")).WillOnce(Return(Result<bool>(false))); },
         false},
        {"scale_factor",
         {},
         [](Mock& m) { EXPECT_CALL(m, ScaleFactor("main")).WillOnce(Return(Result<double>(1.25))); },
         1.25},
        {"title",
         {},
         [](Mock& m) { EXPECT_CALL(m, Title("main")).WillOnce(Return(Result<std::string>("设置"))); },
         "设置"},
        {"inner_size",
         {},
         [](Mock& m) {
             EXPECT_CALL(m, InnerSize("main"))
                 .WillOnce(Return(Result<framework::PhysicalSize>(framework::PhysicalSize{1312, 752})));
         },
         {{"width", 1312}, {"height", 752}}},
        {"outer_position",
         {},
         [](Mock& m) {
             // The negative x checks that signed coordinates reach the page unchanged.
             EXPECT_CALL(m, OuterPosition("main"))
                 .WillOnce(Return(Result<framework::PhysicalPosition>(framework::PhysicalPosition{-8, 20})));
         },
         {{"x", -8}, {"y", 20}}},
        {"current_monitor",
         {},
         [&monitor](Mock& m) {
             // `monitor` is captured by reference and outlives the table, which is used only
             // inside this test.
             EXPECT_CALL(m, CurrentMonitor("main"))
                 .WillOnce(Return(Result<std::optional<framework::MonitorInfo>>(monitor)));
         },
         {{"name", "\\\\.\\DISPLAY1"},
          {"position", {{"x", 0}, {"y", 0}}},
          {"size", {{"width", 1920}, {"height", 1080}}},
          {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
          {"scaleFactor", 1.5}}},
        {"primary_monitor",
         {},
         [](Mock& m) {
             // Finding no monitor is a success with a null answer, not an error.
             EXPECT_CALL(m, PrimaryMonitor())
                 .WillOnce(Return(Result<std::optional<framework::MonitorInfo>>(std::nullopt)));
         },
         nullptr},
        {"get_all_windows",
         {},
         [](Mock& m) {
             EXPECT_CALL(m, Labels()).WillOnce(Return(std::vector<std::string>{"main", "settings"}));
         },
         {"main", "settings"}},
        {"set_size",
         {{"width", 1312}, {"height", 752}},
         [](Mock& m) {
             // With no `unit` given the size counts as logical, and the integers 1312 and 752
             // arrive as doubles.
             EXPECT_CALL(m, SetSize("main", SizeIs(1312.0, 752.0, PixelUnit::Logical))).WillOnce(Return(Status{}));
         },
         nullptr},
        {"set_size",
         {{"width", 100.5}, {"height", 50}, {"unit", "physical"}},
         [](Mock& m) {
             // An explicit unit replaces the logical default, and the fraction in 100.5 is kept,
             // not rounded.
             EXPECT_CALL(m, SetSize("main", SizeIs(100.5, 50.0, PixelUnit::Physical))).WillOnce(Return(Status{}));
         },
         nullptr},
        {"set_position",
         {{"x", 10}, {"y", -20}},
         [](Mock& m) {
             EXPECT_CALL(m, SetPosition("main", PositionIs(10.0, -20.0, PixelUnit::Logical)))
                 .WillOnce(Return(Status{}));
         },
         nullptr},
        {"set_title",
         {{"title", "壁纸预览"}},
         [](Mock& m) { EXPECT_CALL(m, SetTitle("main", "壁纸预览")).WillOnce(Return(Status{})); },
         nullptr},
        {"set_fullscreen",
         {{"fullscreen", false}},
         [](Mock& m) { EXPECT_CALL(m, SetFullscreen("main", false)).WillOnce(Return(Status{})); },
         nullptr},
        // The page's own label may be given; it changes nothing.
        {"hide",
         {{"label", "main"}},
         [](Mock& m) { EXPECT_CALL(m, Hide("main")).WillOnce(Return(Status{})); },
         nullptr},
        // The launchpad closes the settings window and the settings page the launchpad.
        {"destroy",
         {{"label", "settings"}},
         [](Mock& m) { EXPECT_CALL(m, Destroy("settings")).WillOnce(Return(Status{})); },
         nullptr},
        {"close",
         {{"label", "settings"}},
         [](Mock& m) { EXPECT_CALL(m, Close("settings")).WillOnce(Return(Status{})); },
         nullptr},
    };
    // Each turn ends by verifying and clearing the mock, so a missing call is reported under its
    // own trace and a later row can repeat a command, as `hide`, `close` and `set_size` do.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump());
        c.expect(*m_windows);
        const Answer answer = Call(c.command, c.args);
        EXPECT_TRUE(answer.handled);
        ASSERT_TRUE(answer.answered);
        EXPECT_TRUE(answer.ok) << answer.value;
        EXPECT_EQ(answer.value, c.answer);
        ::testing::Mock::VerifyAndClearExpectations(m_windows.get());
    }
}

TEST_F(WindowPluginTest, RefusesCallsThatNameAnotherWindowOrCarryBadArguments) {
    struct Case {
        std::string command;
        json args;
        std::string error;
    };
    // The first row carries a valid width and height, so only the label can cause its refusal. In
    // the later rows a missing number and the string "832" give the same error, because text is
    // not converted to a number.
    const std::vector<Case> cases = {
        {"set_size",
         {{"label", "settings"}, {"width", 1}, {"height", 1}},
         "Failed to run `set_size` on window `settings`: window `main` may only change itself"},
        {"hide",
         {{"label", "settings"}},
         "Failed to run `hide` on window `settings`: window `main` may only change itself"},
        {"show", {{"label", 3}}, "Failed to read argument `label` of `show`: expected a string"},
        {"set_size", {{"width", 832}}, "Failed to read argument `height` of `set_size`: expected a number"},
        {"set_size",
         {{"width", "832"}, {"height", 632}},
         "Failed to read argument `width` of `set_size`: expected a number"},
        {"set_size",
         {{"width", 832}, {"height", 632}, {"unit", "inches"}},
         "Failed to read argument `unit` of `set_size`: expected \"logical\" or \"physical\""},
        {"set_position", {{"x", 1}}, "Failed to read argument `y` of `set_position`: expected a number"},
        {"set_title", {{"title", 5}}, "Failed to read argument `title` of `set_title`: expected a string"},
        {"set_fullscreen", json::object(),
         "Failed to read argument `fullscreen` of `set_fullscreen`: expected true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump());
        const Answer answer = Call(c.command, c.args);  // the strict mock fails on any window call
        // A refused command still counts as handled: the plugin owns it and replies with the error
        // itself.
        EXPECT_TRUE(answer.handled);
        ASSERT_TRUE(answer.answered);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.error);
    }
}

// Reading the inner size of `main` is the one request accepted here from another window; the table
// below varies first the label and then the command to show how narrow that is.
TEST_F(WindowPluginTest, LetsAnyPageReadTheMainWindowsInnerSizeButNothingElseOfIt) {
    EXPECT_CALL(*m_windows, InnerSize("main"))
        .WillOnce(Return(Result<framework::PhysicalSize>(framework::PhysicalSize{1968, 1128})));
    const Answer size = Call("inner_size", {{"label", "main"}}, "settings");
    ASSERT_TRUE(size.answered);
    EXPECT_TRUE(size.ok) << size.value;
    EXPECT_EQ(size.value, (json{{"width", 1968}, {"height", 1128}}));

    struct Case {
        std::string command;
        std::string label;
    };
    // "Main" is refused although "main" was accepted, so the label must match in case too.
    const std::vector<Case> refused = {
        {"inner_size", "wallpaper-viewer"}, {"inner_size", "Main"}, {"outer_size", "main"},
        {"scale_factor", "main"},           {"set_size", "main"},   {"is_visible", "main"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.command + " " + c.label);
        // Width and height are sent with every row so that `set_size` has valid arguments and is
        // refused for its label; the other commands get them as well.
        const Answer answer = Call(c.command, {{"label", c.label}, {"width", 1}, {"height", 1}}, "settings");
        ASSERT_TRUE(answer.answered);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, "Failed to run `" + c.command + "` on window `" + c.label +
                                    "`: window `settings` may only change itself");
    }
}

TEST_F(WindowPluginTest, HandsTheWindowsErrorToThePage) {
    // The manager's error should reach the page word for word, without the "Failed to run" prefix
    // of the plugin's own refusals.
    EXPECT_CALL(*m_windows, Show("main")).WillOnce(Return(Status(framework::WindowNotFound("main"))));
    const Answer answer = Call("show");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Window `main` not found");
}

TEST_F(WindowPluginTest, LeavesCommandsItDoesNotOfferToTheApplication) {
    // Pages do not create windows, and the rest of the window commands are not used.
    for (const char* command : {"create", "center", "set_background_color", "set_always_on_top", ""}) {
        const Answer answer = Call(command);
        EXPECT_FALSE(answer.handled) << command;
        // No reply may be sent for a declined command, so that whoever called the plugin can still
        // answer it.
        EXPECT_FALSE(answer.answered) << command;
    }
}

TEST_F(WindowPluginTest, AnswersWithoutWindowsWhenTheBuildHasNone) {
    // Detaching shuts the manager down, and the strict mock would fail on that call without this
    // expectation.
    EXPECT_CALL(*m_windows, Shutdown());
    m_system->Detach();
    const Answer answer = Call("show");
    // The command is still claimed with no manager attached, so the page gets a clear error from
    // the plugin, and `Show` is not called on the mock.
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Failed to run `show`: this build has no windows");
}

}  // namespace
}  // namespace pinnacove
