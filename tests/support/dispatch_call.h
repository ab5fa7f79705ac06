#pragma once
// One command through the program's dispatcher, as the main window's page would send it,
// waited for: asynchronous commands answer later from the runtime.
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "main/dispatcher.h"

namespace pinnacove::testing {

struct CommandAnswer {
    bool answered = false;
    bool ok = false;
    std::string json;
};

// The call's answer, for a test that holds several calls open at once.
inline std::future<CommandAnswer> DispatchAsync(const framework::AppHandle& app, const std::string& command,
                                                nlohmann::json args) {
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    auto future = promise->get_future();
    framework::InvokeRequest request;
    request.command = command;
    request.args = std::move(args);
    request.windowLabel = "main";
    framework::Responder responder(command, [promise](bool ok, std::string text) {
        promise->set_value({true, ok, std::move(text)});
    });
    EXPECT_TRUE(program::DispatchCommand(app, request, responder)) << command;
    return future;
}

inline CommandAnswer DispatchAndWait(const framework::AppHandle& app, const std::string& command, nlohmann::json args,
                                     std::chrono::seconds timeout) {
    auto future = DispatchAsync(app, command, std::move(args));
    if (future.wait_for(timeout) != std::future_status::ready) return {};
    return future.get();
}

}  // namespace pinnacove::testing
