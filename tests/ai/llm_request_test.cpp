#include "ai/llm_request.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ai/classify.h"
#include "records/json_writer.h"

namespace pinnacove::ai {
namespace {

using records::AiCompatibleProtocol;
using records::AiConfig;
using records::AiProvider;
using records::AiReasoningEffort;

constexpr std::string_view kEmpty = "AI 接口地址（Base URL）不能为空。";
constexpr std::string_view kScheme = "AI 接口地址必须以 http:// 或 https:// 开头。";

AiConfig ConfigFor(LlmProtocol protocol, std::string baseUrl) {
    AiConfig config;
    config.baseUrl = std::move(baseUrl);
    config.apiKey = "key";
    config.model = "m";
    if (protocol == LlmProtocol::kAnthropicMessages) {
        config.provider = AiProvider::kAnthropic;
        config.compatibleProtocol = AiCompatibleProtocol::kChatCompletions;  // ignored for Anthropic
    } else {
        config.compatibleProtocol = protocol == LlmProtocol::kChatCompletions ? AiCompatibleProtocol::kChatCompletions
                                                                              : AiCompatibleProtocol::kResponses;
    }
    return config;
}

TEST(ModelEndpoints, FollowTheBaseUrlRules) {
    const std::string o = "https://api.example.test";
    struct Case {
        std::string base;
        LlmProtocol protocol;
        std::string endpoint;
    };
    const Case cases[] = {
        {" \t" + o + "/v1/\u3000", LlmProtocol::kChatCompletions, o + "/v1/chat/completions"},
        {o + "/v1/", LlmProtocol::kResponses, o + "/v1/responses"},
        {o + "/v1/chat/completions/", LlmProtocol::kResponses, o + "/v1/responses"},
        {o + "/v1/responses", LlmProtocol::kChatCompletions, o + "/v1/chat/completions"},
        {o, LlmProtocol::kResponses, o + "/responses"},
        {o, LlmProtocol::kChatCompletions, o + "/chat/completions"},
        {o + "/v1/chat/completionschat/completions", LlmProtocol::kChatCompletions, o + "/v1/chat/completions"},
        {o + "/v1/responsesresponses", LlmProtocol::kResponses, o + "/v1/responses"},
        {o + "///", LlmProtocol::kResponses, o + "/responses"},
        {"http://127.0.0.1:8080", LlmProtocol::kChatCompletions, "http://127.0.0.1:8080/chat/completions"},
        {o, LlmProtocol::kAnthropicMessages, o + "/v1/messages"},
        {o + "/v1/", LlmProtocol::kAnthropicMessages, o + "/v1/messages"},
        {o + "/v1/messages/", LlmProtocol::kAnthropicMessages, o + "/v1/messages"},
        {o + "/v2", LlmProtocol::kAnthropicMessages, o + "/v2/v1/messages"},
    };
    for (const auto& c : cases) {
        auto endpoint = ResolveEndpoint(ConfigFor(c.protocol, c.base));
        ASSERT_TRUE(endpoint) << c.base << ": " << endpoint.error();
        EXPECT_EQ(*endpoint, c.endpoint) << c.base << " " << ProtocolName(c.protocol);
    }
}

TEST(ModelEndpoints, RefuseEmptyAndForeignBases) {
    const std::pair<std::string, std::string_view> cases[] = {
        {"", kEmpty},
        {"  ", kEmpty},
        {"///", kEmpty},
        {"https://", kScheme},
        {"HTTPS://x", kScheme},
        {"ftp://x/v1", kScheme},
        {"api.example.test", kScheme},
    };
    for (const auto& [base, text] : cases) {
        for (auto protocol :
             {LlmProtocol::kResponses, LlmProtocol::kChatCompletions, LlmProtocol::kAnthropicMessages}) {
            auto endpoint = ResolveEndpoint(ConfigFor(protocol, base));
            ASSERT_FALSE(endpoint) << base;
            EXPECT_EQ(endpoint.error(), text) << base;
        }
    }
}

TEST(ModelProtocol, AnthropicProviderAlwaysSpeaksMessages) {
    AiConfig config;
    EXPECT_EQ(ProtocolOf(config), LlmProtocol::kResponses);
    config.compatibleProtocol = AiCompatibleProtocol::kChatCompletions;
    EXPECT_EQ(ProtocolOf(config), LlmProtocol::kChatCompletions);
    config.provider = AiProvider::kAnthropic;
    EXPECT_EQ(ProtocolOf(config), LlmProtocol::kAnthropicMessages);
    EXPECT_EQ(ProtocolName(LlmProtocol::kAnthropicMessages), "anthropic-messages");
    EXPECT_EQ(ProtocolName(LlmProtocol::kChatCompletions), "chat-completions");
}

TEST(ModelHeaders, CarryTheTrimmedKeyOfTheProtocol) {
    AiConfig config = ConfigFor(LlmProtocol::kAnthropicMessages, "https://x");
    config.apiKey = " \tsk-ant \u3000";
    const framework::http::Headers anthropic = {{"x-api-key", "sk-ant"}, {"anthropic-version", "2023-06-01"}};
    EXPECT_EQ(KeyHeaders(config), anthropic);
    config = ConfigFor(LlmProtocol::kResponses, "https://x");
    config.apiKey = "  sk-1 ";
    const framework::http::Headers bearer = {{"Authorization", "Bearer sk-1"}};
    EXPECT_EQ(KeyHeaders(config), bearer);
}

const Messages kTwo = {{"system", "S"}, {"user", "U"}};
const std::string kTwoInOrder = R"([{"content":"S","role":"system"},{"content":"U","role":"user"}])";

std::string Body(const nlohmann::json& value) {
    return records::ToCompactJson(value);
}

TEST(AgentBodies, AreCompactWithSortedMembers) {
    AiConfig plain = ConfigFor(LlmProtocol::kResponses, "https://x");
    plain.model = " gpt-x \u3000";
    EXPECT_EQ(Body(BuildResponsesBody(plain, kTwo, false)),
              R"({"input":)" + kTwoInOrder + R"(,"model":"gpt-x","stream":true})");
    EXPECT_EQ(
        Body(BuildChatCompletionsBody(plain, kTwo, false)),
        R"({"messages":)" + kTwoInOrder + R"(,"model":"gpt-x","stream":true,"stream_options":{"include_usage":true}})");

    AiConfig full = plain;
    full.reasoningEffort = AiReasoningEffort::kHigh;
    full.temperature = 0.7f;
    EXPECT_EQ(
        Body(BuildResponsesBody(full, kTwo, true)),
        R"({"input":)" + kTwoInOrder +
            R"(,"model":"gpt-x","reasoning":{"effort":"high","summary":"detailed"},"stream":true,"temperature":0.699999988079071,)"
            R"("text":{"format":{"name":"pinnacove_icon_groups","schema":{"additionalProperties":false,"properties":{"groups":)"
            R"({"items":{"additionalProperties":false,"properties":{"folderName":{"type":"string"},"folderSize":{"enum":)"
            R"(["1x1","1x2","2x1","2x2"],"type":"string"},"iconKeys":{"items":{"type":"string"},"type":"array"}},"required":)"
            R"(["folderName","iconKeys","folderSize"],"type":"object"},"type":"array"}},"required":["groups"],"type":"object"},)"
            R"("strict":true,"type":"json_schema"}}})");

    full.reasoningEffort = AiReasoningEffort::kLow;
    full.temperature = 1.0f;
    EXPECT_EQ(Body(BuildChatCompletionsBody(full, kTwo, true)),
              R"({"messages":)" + kTwoInOrder +
                  R"(,"model":"gpt-x","reasoning_effort":"low","response_format":{"type":"json_object"},"stream":true,)"
                  R"("stream_options":{"include_usage":true},"temperature":1.0})");

    full.temperature = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(
        Body(BuildResponsesBody(full, {}, false)),
        R"({"input":[],"model":"gpt-x","reasoning":{"effort":"low","summary":"detailed"},"stream":true,"temperature":null})");
}

TEST(AgentBodies, AnthropicMovesSystemTextsAndNeverSendsATemperature) {
    AiConfig config = ConfigFor(LlmProtocol::kAnthropicMessages, "https://x");
    config.temperature = 0.7f;
    const Messages messages = {{"system", "A"}, {"user", "U"}, {"system", "B"}, {"System", "C"}};
    struct Case {
        AiReasoningEffort effort;
        std::string tail;
    };
    const Case cases[] = {
        {AiReasoningEffort::kNone, R"("stream":true,"system":"A\n\nB"})"},
        {AiReasoningEffort::kLow,
         R"("stream":true,"system":"A\n\nB","thinking":{"budget_tokens":1024,"type":"enabled"}})"},
        {AiReasoningEffort::kMedium,
         R"("stream":true,"system":"A\n\nB","thinking":{"budget_tokens":4096,"type":"enabled"}})"},
        {AiReasoningEffort::kHigh,
         R"("stream":true,"system":"A\n\nB","thinking":{"budget_tokens":8192,"type":"enabled"}})"},
    };
    const char* maxTokens[] = {"4096", "5120", "8192", "12288"};
    int i = 0;
    for (const auto& c : cases) {
        config.reasoningEffort = c.effort;
        EXPECT_EQ(Body(BuildAnthropicBody(config, messages)),
                  std::string(R"({"max_tokens":)") + maxTokens[i++] +
                      R"(,"messages":[{"content":"U","role":"user"},{"content":"C","role":"System"}],"model":"m",)" +
                      c.tail);
    }
    config.reasoningEffort = AiReasoningEffort::kNone;
    EXPECT_EQ(Body(BuildAnthropicBody(config, {{"system", "only"}})),
              R"({"max_tokens":4096,"messages":[],"model":"m","stream":true,"system":"only"})");
    EXPECT_EQ(Body(BuildAgentBody(config, {}, true)), R"({"max_tokens":4096,"messages":[],"model":"m","stream":true})");
}

TEST(OneShotBodies, KeepFieldOrderAndTheShortestFloat) {
    AiConfig config = ConfigFor(LlmProtocol::kResponses, "https://x");
    config.temperature = 0.7f;
    config.reasoningEffort = AiReasoningEffort::kHigh;
    const std::vector<records::LlmMessage> messages = {{records::LlmRole::kSystem, "S"},
                                                       {records::LlmRole::kUser, "U"}};
    const std::string inOrder = R"([{"role":"system","content":"S"},{"role":"user","content":"U"}])";
    EXPECT_EQ(
        ClassicRequestBody(config, messages),
        R"({"model":"m","input":)" + inOrder + R"(,"stream":true,"temperature":0.7,"reasoning":{"effort":"high"}})");
    config.compatibleProtocol = AiCompatibleProtocol::kChatCompletions;
    EXPECT_EQ(
        ClassicRequestBody(config, messages),
        R"({"model":"m","messages":)" + inOrder +
            R"(,"stream":true,"temperature":0.7,"response_format":{"type":"json_object"},"reasoning_effort":"high"})");
    config.provider = AiProvider::kAnthropic;
    EXPECT_EQ(
        ClassicRequestBody(config, messages),
        R"({"model":"m","system":"S","messages":[{"role":"user","content":"U"}],"max_tokens":12288,"stream":true,)"
        R"("thinking":{"type":"enabled","budget_tokens":8192}})");
}

}  // namespace
}  // namespace pinnacove::ai
