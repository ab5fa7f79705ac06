/*
 * Checks how a hub delivers window events to handlers subscribed under a label, with a fresh hub
 * in each test. The handlers write to local lists or counters captured by reference, and the
 * assertions read these right after Dispatch, so they rely on the handlers having run before it
 * returns. Besides call order, the tests cover handlers that change the subscriptions or throw
 * while an event is being delivered.
 */
#include "framework/window/window_event_hub.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pinnacove {
namespace {

using framework::WindowEvent;
using framework::WindowEventHub;
using framework::WindowEventKind;

WindowEvent Focus(const std::string& label, bool focused) {
    WindowEvent event;
    event.kind = WindowEventKind::FocusChanged;
    event.label = label;
    event.focused = focused;
    return event;
}

TEST(WindowEventHubTest, CallsTheHandlersOfTheEventsWindowInSubscriptionOrder) {
    WindowEventHub hub;
    std::vector<std::string> calls;
    // std::to_string has no bool overload, so true is promoted to int and recorded as "1".
    hub.Add("main", [&](const WindowEvent& e) { calls.push_back("main-1 " + std::to_string(e.focused)); });
    hub.Add("settings", [&](const WindowEvent&) { calls.push_back("settings"); });
    hub.Add("main", [&](const WindowEvent&) { calls.push_back("main-2"); });
    hub.Dispatch(Focus("main", true));
    EXPECT_EQ(calls, (std::vector<std::string>{"main-1 1", "main-2"}));
}

TEST(WindowEventHubTest, AHandlerRemovedDuringDispatchIsNotCalledAndOneAddedWaitsForTheNextEvent) {
    WindowEventHub hub;
    std::vector<std::string> calls;
    WindowEventHub::SubscriptionId second = 0;
    hub.Add("main", [&](const WindowEvent&) {
        calls.push_back("first");
        // `second` is captured by reference because its id is assigned only after this handler is
        // added. The second event removes the same id again.
        hub.Remove(second);
        hub.Add("main", [&](const WindowEvent&) { calls.push_back("added"); });
    });
    second = hub.Add("main", [&](const WindowEvent&) { calls.push_back("second"); });
    hub.Dispatch(Focus("main", true));
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    hub.Dispatch(Focus("main", false));
    // The second event adds one more handler, which waits in turn, so "added" appears once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(WindowEventHubTest, AThrowingHandlerDoesNotKeepTheEventFromTheOthers) {
    WindowEventHub hub;
    int calls = 0;
    hub.Add("main", [](const WindowEvent&) { throw std::runtime_error("handler failed"); });
    hub.Add("main", [&](const WindowEvent&) { ++calls; });
    hub.Dispatch(Focus("main", true));
    EXPECT_EQ(calls, 1);
}

TEST(WindowEventHubTest, RemovingALabelDropsOnlyItsSubscriptions) {
    WindowEventHub hub;
    int mainCalls = 0;
    int settingsCalls = 0;
    hub.Add("main", [&](const WindowEvent&) { ++mainCalls; });
    hub.Add("settings", [&](const WindowEvent&) { ++settingsCalls; });
    hub.RemoveLabel("main");
    EXPECT_EQ(hub.CountFor("main"), 0u);
    EXPECT_EQ(hub.CountFor("settings"), 1u);
    hub.Dispatch(Focus("main", true));
    hub.Dispatch(Focus("settings", true));
    EXPECT_EQ(mainCalls, 0);
    EXPECT_EQ(settingsCalls, 1);
}

}  // namespace
}  // namespace pinnacove
