/*
 * Replaces the window layer with gMock methods, so a test sets with ON_CALL or EXPECT_CALL what an
 * operation answers and checks which calls the code under test makes. The methods share no state:
 * a test that shows a window and then asks whether it is visible has to script both answers.
 * Expectations must be set before the code under test runs, and gMock verifies them when the mock
 * is destroyed.
 */
#pragma once
// A WindowManager whose every operation is a mock, for code that drives windows by label.
#include <gmock/gmock.h>

#include "framework/window/window_manager.h"

namespace pinnacove::testing {

// Label has to match the base's parameter type exactly, because `override` in each mock turns a
// differing signature into a compile error. A pure virtual method added to the base keeps this
// class abstract until it is mocked here too.
class MockWindowManager : public framework::WindowManager {
public:
    using Label = const std::string&;
    MOCK_METHOD(Status, Create, (framework::WindowOptions), (override));
    MOCK_METHOD(bool, Exists, (Label), (override));
    MOCK_METHOD(std::vector<std::string>, Labels, (), (override));
    MOCK_METHOD(Status, Show, (Label), (override));
    MOCK_METHOD(Status, Hide, (Label), (override));
    MOCK_METHOD(Result<bool>, IsVisible, (Label), (override));
    MOCK_METHOD(Result<bool>, IsFocused, (Label), (override));
    MOCK_METHOD(Status, SetFocus, (Label), (override));
    MOCK_METHOD(Status, Minimize, (Label), (override));
    MOCK_METHOD(Status, Unminimize, (Label), (override));
    MOCK_METHOD(Result<bool>, IsMinimized, (Label), (override));
    MOCK_METHOD(Status, Maximize, (Label), (override));
    MOCK_METHOD(Status, Unmaximize, (Label), (override));
    MOCK_METHOD(Status, ToggleMaximize, (Label), (override));
    MOCK_METHOD(Result<bool>, IsMaximized, (Label), (override));
    MOCK_METHOD(Status, SetFullscreen, (Label, bool), (override));
    MOCK_METHOD(Result<bool>, IsFullscreen, (Label), (override));
    MOCK_METHOD(Status, SetAlwaysOnTop, (Label, bool), (override));
    MOCK_METHOD(Result<bool>, IsAlwaysOnTop, (Label), (override));
    MOCK_METHOD(Status, SetSkipTaskbar, (Label, bool), (override));
    MOCK_METHOD(Status, SetResizable, (Label, bool), (override));
    MOCK_METHOD(Status, SetMinimizable, (Label, bool), (override));
    MOCK_METHOD(Status, SetMaximizable, (Label, bool), (override));
    MOCK_METHOD(Status, SetSize, (Label, framework::WindowSize), (override));
    MOCK_METHOD(Status, SetPosition, (Label, framework::WindowPosition), (override));
    MOCK_METHOD(Status, Center, (Label), (override));
    MOCK_METHOD(Result<framework::PhysicalSize>, InnerSize, (Label), (override));
    MOCK_METHOD(Result<framework::PhysicalSize>, OuterSize, (Label), (override));
    MOCK_METHOD(Result<framework::PhysicalPosition>, InnerPosition, (Label), (override));
    MOCK_METHOD(Result<framework::PhysicalPosition>, OuterPosition, (Label), (override));
    MOCK_METHOD(Result<double>, ScaleFactor, (Label), (override));
    // There are three cases to script: an error, a value that holds an empty optional, and a value
    // that holds a monitor.
    MOCK_METHOD(Result<std::optional<framework::MonitorInfo>>, CurrentMonitor, (Label), (override));
    MOCK_METHOD(Result<std::optional<framework::MonitorInfo>>, PrimaryMonitor, (), (override));
    // The second Label is the title, not a window's label; the alias also serves for other strings
    // passed by const reference, as in Navigate, Eval and AddInitScript.
    MOCK_METHOD(Status, SetTitle, (Label, Label), (override));
    MOCK_METHOD(Result<std::string>, Title, (Label), (override));
    MOCK_METHOD(Status, SetIcon, (Label, framework::OwnedIcon), (override));
    MOCK_METHOD(Status, SetIconImage, (Label, const framework::IconImage&), (override));
    MOCK_METHOD(Status, Close, (Label), (override));
    MOCK_METHOD(Status, Destroy, (Label), (override));
    MOCK_METHOD(void, Shutdown, (), (override));
    MOCK_METHOD(Status, StartDragging, (Label), (override));
    MOCK_METHOD(Result<void*>, NativeHandle, (Label), (override));
    MOCK_METHOD(Status, Navigate, (Label, Label), (override));
    MOCK_METHOD(Result<std::string>, PageAddress, (Label), (override));
    MOCK_METHOD(Status, Eval, (Label, Label), (override));
    MOCK_METHOD(Status, AddInitScript, (Label, Label), (override));
    MOCK_METHOD(Result<bool>, IsPageConnected, (Label), (override));
    // The handler arrives by value, so an action can store it and call it later to play a window
    // event.
    MOCK_METHOD(Result<SubscriptionId>, Subscribe, (Label, framework::WindowEventHandler), (override));
    MOCK_METHOD(void, Unsubscribe, (SubscriptionId), (override));
};

}  // namespace pinnacove::testing
