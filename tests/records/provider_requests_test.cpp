// Request bodies of the one-shot classification for the three model protocols.
#include "records/provider_requests.h"

#include <gtest/gtest.h>

#include <limits>

namespace pinnacove::records {
namespace {

// Builds request bodies for three protocols from a small config and message list, and mostly
// compares the whole compact JSON, so key order and left-out keys are checked along with the
// values. The first two protocols keep the system message in the list, as kMessagesJson shows,
// while the Anthropic body moves it to a key of its own. An effort of kNone or an unset
// temperature leaves its key out. The model name is given with white space around it, which the
// bodies must not contain.
AiConfig Config(AiReasoningEffort effort, std::optional<float> temperature = std::nullopt) {
    AiConfig config;
    config.model = "  gpt-x\n";
    config.reasoningEffort = effort;
    config.temperature = temperature;
    return config;
}

std::vector<LlmMessage> Messages() {
    return {{LlmRole::kSystem, "sort"}, {LlmRole::kUser, "图标清单：\n[]"}};
}

constexpr const char* kMessagesJson =
    R"([{"role":"system","content":"sort"},{"role":"user","content":"图标清单：\n[]"}])";

TEST(ProviderRequests, Responses) {
    EXPECT_EQ(ToCompactJson(BuildResponsesRequest(Config(AiReasoningEffort::kNone), Messages())),
              std::string(R"({"model":"gpt-x","input":)") + kMessagesJson + R"(,"stream":true})");
    // The float has to be written by its own shortest digits: 0.7f widened to a double would print
    // as 0.699999988079071.
    EXPECT_EQ(ToCompactJson(BuildResponsesRequest(Config(AiReasoningEffort::kMedium, 0.7f), Messages())),
              std::string(R"({"model":"gpt-x","input":)") + kMessagesJson +
                  R"(,"stream":true,"temperature":0.7,"reasoning":{"effort":"medium"}})");
}

TEST(ProviderRequests, ChatCompletions) {
    // The last argument decides whether `response_format` is written. The effort is a flat
    // `reasoning_effort` string here, not the nested `reasoning` object of the Responses body.
    EXPECT_EQ(ToCompactJson(BuildChatCompletionsRequest(Config(AiReasoningEffort::kLow), Messages(), true)),
              std::string(R"({"model":"gpt-x","messages":)") + kMessagesJson +
                  R"(,"stream":true,"response_format":{"type":"json_object"},"reasoning_effort":"low"})");
    EXPECT_EQ(ToCompactJson(BuildChatCompletionsRequest(Config(AiReasoningEffort::kNone, 1.0f), Messages(), false)),
              std::string(R"({"model":"gpt-x","messages":)") + kMessagesJson + R"(,"stream":true,"temperature":1.0})");
    // JSON has no infinity, so a temperature that is set but not finite becomes null. The key
    // stays, unlike for an unset temperature.
    const float huge = std::numeric_limits<float>::infinity();
    const std::string text =
        ToCompactJson(BuildChatCompletionsRequest(Config(AiReasoningEffort::kNone, huge), Messages(), false));
    EXPECT_NE(text.find(R"("temperature":null)"), std::string::npos) << text;
}

TEST(ProviderRequests, AnthropicByEffort) {
    // `max_tokens` is 4096 plus the thinking budget: 4096 + 1024 = 5120 for kLow, 4096 + 4096 =
    // 8192 for kMedium and 4096 + 8192 = 12288 for kHigh. The budget thus stays below the limit
    // and 4096 tokens remain for the answer.
    const struct {
        AiReasoningEffort effort;
        const char* tail;
    } cases[] = {
        {AiReasoningEffort::kNone, R"("max_tokens":4096,"stream":true})"},
        {AiReasoningEffort::kLow,
         R"("max_tokens":5120,"stream":true,"thinking":{"type":"enabled","budget_tokens":1024}})"},
        {AiReasoningEffort::kMedium,
         R"("max_tokens":8192,"stream":true,"thinking":{"type":"enabled","budget_tokens":4096}})"},
        {AiReasoningEffort::kHigh,
         R"("max_tokens":12288,"stream":true,"thinking":{"type":"enabled","budget_tokens":8192}})"},
    };
    for (const auto& c : cases) {
        // The temperature never reaches an Anthropic body.
        EXPECT_EQ(ToCompactJson(BuildAnthropicMessagesRequest(Config(c.effort, 0.5f), Messages())),
                  std::string(
                      R"({"model":"gpt-x","system":"sort","messages":[{"role":"user","content":"图标清单：\n[]"}],)") +
                      c.tail);
    }
}

TEST(ProviderRequests, AnthropicSystemMessages) {
    const std::vector<LlmMessage> noSystem{{LlmRole::kUser, "u"}};
    EXPECT_EQ(ToCompactJson(BuildAnthropicMessagesRequest(Config(AiReasoningEffort::kNone), noSystem)),
              R"({"model":"gpt-x","messages":[{"role":"user","content":"u"}],"max_tokens":4096,"stream":true})");
    // System texts are joined in their order with a blank line between them, even when a user
    // message stands in the middle. Only the user message stays in the list.
    const std::vector<LlmMessage> two{{LlmRole::kSystem, "a"}, {LlmRole::kUser, "u"}, {LlmRole::kSystem, "b"}};
    const auto request = BuildAnthropicMessagesRequest(Config(AiReasoningEffort::kNone), two);
    EXPECT_EQ(request.system, "a\n\nb");
    EXPECT_EQ(request.messages, (std::vector<LlmMessage>{{LlmRole::kUser, "u"}}));
}

}  // namespace
}  // namespace pinnacove::records
