// Token accounting read from providers' stream events, and the counts a run reports.
#include "records/usage_records.h"

#include <gtest/gtest.h>

#include <limits>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;
using testing::ValueError;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(UsageReading, ChatUsageCounts) {
    const struct {
        json value;
        TokenCounts counts;
    } cases[] = {
        {json::object(), {0, 0, 0, 0}},
        {json::array(), {0, 0, 0, 0}},
        {{{"prompt_tokens", 10}, {"completion_tokens", 5}}, {10, 5, 0, 15}},
        {{{"prompt_tokens", 10}, {"completion_tokens", 5}, {"total_tokens", 16}}, {10, 5, 0, 16}},
        {{{"prompt_tokens", nullptr}, {"prompt_tokens_details", nullptr}}, {0, 0, 0, 0}},
        {{{"prompt_tokens_details", json::object()}}, {0, 0, 0, 0}},
        {{{"prompt_tokens", 8}, {"prompt_tokens_details", {{"cached_tokens", 3}}}}, {8, 0, 3, 8}},
        {{8, 1, nullptr, {3}}, {8, 1, 3, 9}},
        {{{"prompt_tokens", kMax}, {"completion_tokens", 1}}, {kMax, 1, 0, kMax}},
        {{{"prompt_tokens", 1}, {"other", {{"deep", {1, 2, {{"x", "y"}}}}}}}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const TokenCounts counts = CountTokens(testing::MustReadValue<ChatUsage>(c.value));
        EXPECT_EQ(counts.input, c.counts.input) << c.value.dump();
        EXPECT_EQ(counts.output, c.counts.output) << c.value.dump();
        EXPECT_EQ(counts.cached, c.counts.cached) << c.value.dump();
        EXPECT_EQ(counts.total, c.counts.total) << c.value.dump();
    }
}

TEST(UsageReading, ResponsesUsageCounts) {
    const auto usage = testing::MustReadValue<ResponsesUsage>(
        {{"input_tokens", 20}, {"output_tokens", 7}, {"input_tokens_details", {{"cached_tokens", 4}}}});
    const TokenCounts counts = CountTokens(usage);
    EXPECT_EQ(counts.input, 20u);
    EXPECT_EQ(counts.output, 7u);
    EXPECT_EQ(counts.cached, 4u);
    EXPECT_EQ(counts.total, 27u);
}

TEST(UsageReading, AnyBadFieldFailsTheWholeRecord) {
    const struct {
        json value;
        std::string error;
    } cases[] = {
        {{{"prompt_tokens", -1}, {"completion_tokens", 5}}, "invalid value: integer `-1`, expected u64"},
        {{{"prompt_tokens", 1.5}}, "invalid type: floating point `1.5`, expected u64"},
        {{{"prompt_tokens", 10.0}}, "invalid type: floating point `10.0`, expected u64"},
        {{{"prompt_tokens", "10"}}, "invalid type: string \"10\", expected u64"},
        {{{"prompt_tokens_details", 3}}, "invalid type: integer `3`, expected struct PromptTokensDetails"},
        {nullptr, "invalid type: unit value, expected struct ChatUsage"},
        {"usage", "invalid type: string \"usage\", expected struct ChatUsage"},
        {7, "invalid type: integer `7`, expected struct ChatUsage"},
        {{1, 2, 3, nullptr, 5}, "invalid length 5, expected fewer elements in array"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueError<ChatUsage>(c.value), c.error) << c.value.dump();
    EXPECT_EQ(ValueError<ResponsesUsage>({{"input_tokens_details", "x"}}),
              "invalid type: string \"x\", expected struct ResponseInputTokensDetails");
}

}  // namespace
}  // namespace pinnacove::records
