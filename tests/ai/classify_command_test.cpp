// The assistant's commands through the program's dispatcher, against the stand-in provider.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/run_registry.h"
#include "ai/stream_call.h"
#include "framework/http/http_test_run.h"
#include "support/dispatch_call.h"
#include "support/model_peer.h"
#include "support/test_app.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;

class AssistantCommands : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!testing::ModelPeer::Find(m_peer, why)) GTEST_SKIP() << why;
        m_peer.Reset();
    }
    json Config(const std::string& protocol) const {
        return {{"provider", "openai"}, {"base_url", m_peer.BaseUrl("/v1")}, {"api_key", "sk-test"},
                {"model", "m"},         {"compatible_protocol", protocol},   {"reasoning_effort", "none"}};
    }
    testing::CommandAnswer Call(const std::string& command, json args) {
        return testing::DispatchAndWait(m_app.handle(), command, std::move(args), std::chrono::seconds(30));
    }

    testing::ModelPeer m_peer;
    testing::TestApp m_app;
};

TEST_F(AssistantCommands, ClassifyIconsAnswersValidatedGroups) {
    const std::string answer = R"({"groups":[{"folderName":"浏览器","iconKeys":["a","b"],"folderSize":"1x2"}]})";
    m_peer.Script(
        "m",
        json::array({{{"chunks",
                       json::array({"data: " + json{{"type", "response.output_text.delta"}, {"delta", answer}}.dump() +
                                    "\n\n"})}}}));
    const json icons =
        json::array({{{"key", "a"}, {"name", "A"}}, {{"key", "b"}, {"name", "B"}}, {{"key", "c"}, {"name", "C"}}});
    auto answered = Call("ai_classify_icons", {{"config", Config("responses")}, {"icons", icons}});
    ASSERT_TRUE(answered.answered);
    ASSERT_TRUE(answered.ok) << answered.json;
    EXPECT_EQ(answered.json,
              R"({"groups":[{"folder_name":"浏览器","icon_keys":["a","b"],"folder_size":"1x2"}],"leftover":["c"]})");
    EXPECT_EQ(m_peer.Log().size(), 1u);
}

TEST_F(AssistantCommands, ClassifyIconsWithNoIconsSendsNothing) {
    auto answered = Call("ai_classify_icons", {{"config", Config("chat-completions")}, {"icons", json::array()}});
    ASSERT_TRUE(answered.ok) << answered.json;
    EXPECT_EQ(answered.json, R"({"groups":[],"leftover":[]})");
    EXPECT_TRUE(m_peer.Log().empty());

    auto noConfig = Call("ai_classify_icons", {{"icons", json::array()}});
    ASSERT_TRUE(noConfig.answered);
    EXPECT_FALSE(noConfig.ok);
    EXPECT_NE(noConfig.json.find("config"), std::string::npos) << noConfig.json;
}

TEST_F(AssistantCommands, AiCancelStopsAStreamingRunAndTheIdLeavesTheRegistry) {
    m_peer.Script("m",
                  json::array({{{"chunks", json::array({"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"})},
                                {"hold_ms", "forever"}}}));
    auto& registry = m_app.handle().State<AiRunRegistry>();
    std::optional<Result<LlmResponse>> result;
    std::thread run([&] {
        AiRunGuard guard(registry, "req-7");
        LlmRequest request;
        request.config.baseUrl = m_peer.BaseUrl("/v1");
        request.config.apiKey = "sk-test";
        request.config.model = "m";
        request.config.compatibleProtocol = records::AiCompatibleProtocol::kChatCompletions;
        request.messages = {{"user", "u"}};
        request.cancel = guard.Token();
        result = framework::http::testing::RunTask(StreamLlmRequest(std::move(request), CurlClientFactory()));
    });
    while (!registry.IsRegistered("req-7")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto cancelled = std::chrono::steady_clock::now();
    auto answer = Call("ai_cancel", {{"requestId", "req-7"}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "null");
    run.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(100));
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), kStoppedText);
    EXPECT_FALSE(registry.IsRegistered("req-7"));
    // Unknown and finished ids answer null too.
    EXPECT_EQ(Call("ai_cancel", {{"requestId", "req-7"}}).json, "null");
}

}  // namespace
}  // namespace pinnacove::ai
