// The assistant's command inputs from the page and the results written for it.
#include "records/ai_records.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;
using testing::ValueError;

json MinimalConfig() {
    return {{"base_url", "https://api"}, {"api_key", "sk"}, {"model", "m"}};
}

json With(json object, const char* key, json value) {
    object[key] = std::move(value);
    return object;
}

TEST(AiConfigReading, MinimalObjectTakesEveryDefault) {
    const auto config = testing::MustReadValue<AiConfig>(MinimalConfig());
    const AiConfig expected{
        AiProvider::kOpenAi,     "https://api", "sk", "m", std::nullopt, std::nullopt, AiCompatibleProtocol::kResponses,
        AiReasoningEffort::kNone};
    EXPECT_EQ(config, expected);
    EXPECT_EQ(testing::MustReadValue<AiConfig>({"openai", "https://api", "sk", "m"}), expected);
}

TEST(AiConfigReading, Fields) {
    const struct {
        const char* key;
        json value;
        AiConfig expected;
    } cases[] = {
        {"provider", "openai-compatible", {AiProvider::kOpenAi}},
        {"provider", "anthropic", {AiProvider::kAnthropic}},
        {"provider", {{"anthropic", nullptr}}, {AiProvider::kAnthropic}},
        {"compatible_protocol", "chat-completions", {.compatibleProtocol = AiCompatibleProtocol::kChatCompletions}},
        {"reasoning_effort", "high", {.reasoningEffort = AiReasoningEffort::kHigh}},
        {"temperature", nullptr, {}},
        {"temperature", 1, {.temperature = 1.0f}},
        {"temperature", 0.7, {.temperature = 0.7f}},
        {"custom_prompt", nullptr, {}},
        {"custom_prompt", "", {.customPrompt = ""}},
    };
    for (const auto& c : cases) {
        AiConfig expected = c.expected;
        expected.baseUrl = "https://api";
        expected.apiKey = "sk";
        expected.model = "m";
        EXPECT_EQ(testing::MustReadValue<AiConfig>(With(MinimalConfig(), c.key, c.value)), expected)
            << c.key << " " << c.value.dump();
    }
    // Too large for a float: infinity, which is written as null later.
    EXPECT_TRUE(std::isinf(*testing::MustReadValue<AiConfig>(With(MinimalConfig(), "temperature", 1e39)).temperature));
}

TEST(AiConfigReading, Failures) {
    const struct {
        json value;
        std::string error;
    } cases[] = {
        {With(MinimalConfig(), "provider", "OpenAI"),
         "unknown variant `OpenAI`, expected one of `openai`, `openai-compatible`, `anthropic`"},
        {With(MinimalConfig(), "compatible_protocol", "chat"),
         "unknown variant `chat`, expected `responses` or `chat-completions`"},
        {With(MinimalConfig(), "reasoning_effort", "max"),
         "unknown variant `max`, expected one of `none`, `low`, `medium`, `high`"},
        {With(MinimalConfig(), "reasoning_effort", nullptr), "invalid type: unit value, expected string or map"},
        {With(MinimalConfig(), "provider", {{"anthropic", true}}), "invalid type: boolean `true`, expected unit"},
        {With(MinimalConfig(), "provider", json::object()), "invalid value: map, expected map with a single key"},
        {With(MinimalConfig(), "temperature", "0.7"), "invalid type: string \"0.7\", expected f32"},
        {With(MinimalConfig(), "model", nullptr), "invalid type: unit value, expected a string"},
        {{{"baseUrl", "u"}, {"apiKey", "k"}, {"model", "m"}}, "missing field `base_url`"},
        {{{"model", "m"}}, "missing field `base_url`"},
        {{{"base_url", "u"}, {"model", "m"}}, "missing field `api_key`"},
        {{{"base_url", "u"}, {"api_key", "k"}}, "missing field `model`"},
        {json::array(), "invalid length 1, expected struct AiConfig with 8 elements"},
        {{"openai"}, "invalid length 1, expected struct AiConfig with 8 elements"},
        {{"openai", "u"}, "invalid length 2, expected struct AiConfig with 8 elements"},
        {{"openai", "u", "k"}, "invalid length 3, expected struct AiConfig with 8 elements"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueError<AiConfig>(c.value), c.error) << c.value.dump();
}

TEST(AiInputsReading, IconsMessagesAndGroups) {
    using Icons = std::vector<AiIconInput>;
    EXPECT_EQ(
        testing::MustReadValue<Icons>(json::array({{{"key", "k1"}, {"name", "n1"}}, {"k2", "n2", "leaf", "app"}})),
        (Icons{{"k1", "n1", "", ""}, {"k2", "n2", "leaf", "app"}}));
    EXPECT_EQ(ValueError<Icons>({{"key", "k"}}), "invalid type: map, expected a sequence");
    EXPECT_EQ(ValueError<AiIconInput>({"k"}), "invalid length 1, expected struct AiIconInput with 4 elements");
    EXPECT_EQ(ValueError<AiIconInput>({{"key", "k"}, {"name", "n"}, {"target_leaf", nullptr}}),
              "invalid type: unit value, expected a string");

    EXPECT_EQ(testing::MustReadValue<AiChatMessageInput>({"tool", "x"}), (AiChatMessageInput{"tool", "x"}));
    EXPECT_EQ(ValueError<AiChatMessageInput>({"user"}),
              "invalid length 1, expected struct AiChatMessageInput with 2 elements");
    EXPECT_EQ(ToJsonValue(AiChatMessageInput{"user", "hi"}), (json{{"role", "user"}, {"content", "hi"}}));

    const AiGroup sized{"工具", {"a", "b"}, "2x2"};
    for (const char* sizeKey : {"folder_size", "folderSize", "size"}) {
        EXPECT_EQ(
            testing::MustReadValue<AiGroup>({{"folder_name", "工具"}, {"icon_keys", {"a", "b"}}, {sizeKey, "2x2"}}),
            sized);
    }
    EXPECT_EQ(testing::MustReadValue<AiGroup>({"工具", {"a", "b"}}), (AiGroup{"工具", {"a", "b"}, std::nullopt}));
    EXPECT_EQ(testing::MustReadValue<AiGroup>({{"folder_name", "f"}, {"icon_keys", json::array()}, {"size", nullptr}}),
              (AiGroup{"f", {}, std::nullopt}));
    EXPECT_EQ(ValueError<AiGroup>(
                  {{"folder_name", "f"}, {"icon_keys", json::array()}, {"size", "2x2"}, {"folderSize", "1x1"}}),
              "duplicate field `folder_size`");
    EXPECT_EQ(ValueError<AiGroup>({{"folder_name", "f"}, {"icon_keys", "a"}}),
              "invalid type: string \"a\", expected a sequence");
    EXPECT_EQ(ValueError<AiGroup>({{"folder_name", nullptr}, {"icon_keys", json::array()}}),
              "invalid type: unit value, expected a string");
    EXPECT_EQ(ValueError<AiGroup>({"f"}), "invalid length 1, expected struct AiGroup with 3 elements");
}

TEST(AiResultsWriting, ChatResult) {
    EXPECT_EQ(ToCompactJson(AiChatResult{"好的", {}, {}, {}, std::nullopt}),
              R"({"content":"好的","groups":[],"leftover":[]})");
    const AiChatResult full{
        "ok", {{"工具", {"a"}, std::nullopt}}, {"b"}, {{"https://x.org", "X", "grid", std::nullopt}}, "run-1"};
    EXPECT_EQ(
        ToCompactJson(full),
        R"({"content":"ok","groups":[{"folder_name":"工具","icon_keys":["a"]}],"leftover":["b"],)"
        R"("website_additions":[{"url":"https://x.org","display_name":"X","placement":"grid"}],"run_id":"run-1"})");
}

TEST(AiResultsWriting, OtherResults) {
    const struct {
        std::string written;
        const char* expected;
    } cases[] = {
        {ToCompactJson(AiOrganizeResult{"r", {}, {}}), R"({"run_id":"r","groups":[],"leftover":[]})"},
        {ToCompactJson(AiClassifyResult{{{"F", {"k"}, "1x2"}}, {"x", "y"}}),
         R"({"groups":[{"folder_name":"F","icon_keys":["k"],"folder_size":"1x2"}],"leftover":["x","y"]})"},
        {ToCompactJson(AiWebsiteAddition{"http://a", "A", "folder", "收藏"}),
         R"({"url":"http://a","display_name":"A","placement":"folder","folder_name":"收藏"})"},
        {ToCompactJson(std::vector<AiIconInput>{{"k", "n", "", ""}}),
         R"([{"key":"k","name":"n","target_leaf":"","item_type":""}])"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

}  // namespace
}  // namespace pinnacove::records
