#pragma once
// A real application around the plug-ins under test: the portable main loop on a thread of
// its own, calls routed exactly as a page's are, and answers collected as futures so that a
// test can finish a dialog or a blocking job before it reads the answer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "plugin_fakes.h"

namespace pinnacove::plugintest {

struct Answer {
    bool ok;
    nlohmann::json value;  // the resolved value, or the rejection text as a JSON string
    bool operator==(const Answer&) const = default;
};
inline void PrintTo(const Answer& answer, std::ostream* out) {
    *out << (answer.ok ? "ok " : "rejected ") << answer.value;
}
inline Answer Ok(nlohmann::json value) {
    return {true, std::move(value)};
}
inline Answer Rejected(std::string text) {
    return {false, nlohmann::json(std::move(text))};
}

class RoutedApp {
public:
    // Every window may call every plug-in command unless `authorizer` says otherwise.
    explicit RoutedApp(std::vector<std::unique_ptr<framework::Plugin>> plugins,
                       framework::CommandAuthorizer authorizer = {}) {
        if (!authorizer) authorizer = [](const std::string&, const std::string&) { return true; };
        auto ready = std::make_shared<std::promise<void>>();
        auto readyFuture = ready->get_future();
        framework::AppBuilder builder;
        builder.Config({"com.zorvik.pinnacove", "Pinnacove", "1.0.9"})
            .Paths(std::make_unique<framework::FixedPathResolver>(m_temp.path()))
            .Loop(framework::CreatePortableMainLoop())
            .Authorizer(std::move(authorizer))
            .OnRun([ready](const framework::AppHandle&, const framework::RunEvent& event) {
                if (event.kind == framework::RunEventKind::Ready) ready->set_value();
            })
            .Threads(1, 1);
        for (auto& plugin : plugins) builder.AddPlugin(std::move(plugin));
        auto app = builder.Build();
        if (!app) {
            ADD_FAILURE() << app.error();
            return;
        }
        m_app = std::move(app).value();
        m_loop = std::thread([this] { m_app->Run(); });
        readyFuture.wait();
    }
    ~RoutedApp() {
        Exit();
        m_app.reset();
    }

    std::future<Answer> Send(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                             const std::string& label = "main") {
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        framework::Responder responder(command, [promise](bool ok, std::string text) {
            promise->set_value({ok, nlohmann::json::parse(text)});
        });
        m_app->Handle().Route({command, std::move(args), std::nullopt, label}, std::move(responder));
        return future;
    }

    // Sends and waits for the answer, at most 10 s (a missing answer fails the test).
    Answer Invoke(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                  const std::string& label = "main") {
        return Await(Send(command, std::move(args), label));
    }

    static Answer Await(std::future<Answer> future) {
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "no answer within 10 s";
            return Rejected("<no answer>");
        }
        return future.get();
    }

    void Exit() {
        if (!m_loop.joinable()) return;
        m_app->Handle().Exit(0);
        m_loop.join();
    }

    const std::filesystem::path& Folder() const { return m_temp.path(); }

private:
    TempFolder m_temp;
    std::unique_ptr<framework::App> m_app;
    std::thread m_loop;
};

template <class P, class... Args>
std::vector<std::unique_ptr<framework::Plugin>> Plugins(std::unique_ptr<P> first, Args... rest) {
    std::vector<std::unique_ptr<framework::Plugin>> plugins;
    plugins.push_back(std::move(first));
    (plugins.push_back(std::move(rest)), ...);
    return plugins;
}

}  // namespace pinnacove::plugintest
