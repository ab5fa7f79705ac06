#include "records/usage_records.h"

#include <limits>

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

constexpr std::array kPromptDetailsFields = {InField<&PromptTokensDetails::cachedTokens>("cached_tokens", kDefaulted)};
constexpr std::array kInputDetailsFields = {
    InField<&ResponseInputTokensDetails::cachedTokens>("cached_tokens", kDefaulted)};

constexpr std::array kChatUsageFields = {
    InField<&ChatUsage::promptTokens>("prompt_tokens", kDefaulted),
    InField<&ChatUsage::completionTokens>("completion_tokens", kDefaulted),
    InField<&ChatUsage::totalTokens>("total_tokens", kDefaulted),
    InField<&ChatUsage::promptTokensDetails>("prompt_tokens_details", kDefaulted),
};

constexpr std::array kResponsesUsageFields = {
    InField<&ResponsesUsage::inputTokens>("input_tokens", kDefaulted),
    InField<&ResponsesUsage::outputTokens>("output_tokens", kDefaulted),
    InField<&ResponsesUsage::totalTokens>("total_tokens", kDefaulted),
    InField<&ResponsesUsage::inputTokensDetails>("input_tokens_details", kDefaulted),
};

TokenCounts Counts(std::optional<std::uint64_t> input, std::optional<std::uint64_t> output,
                   std::optional<std::uint64_t> total, std::optional<std::uint64_t> cached) {
    TokenCounts counts;
    counts.input = input.value_or(0);
    counts.output = output.value_or(0);
    counts.cached = cached.value_or(0);
    if (total) {
        counts.total = *total;
    } else {
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - counts.input;
        counts.total = counts.output > room ? std::numeric_limits<std::uint64_t>::max() : counts.input + counts.output;
    }
    return counts;
}

}  // namespace

Status ReadValue(JsonReader& reader, PromptTokensDetails& out) {
    return ReadRecord(reader, out, "PromptTokensDetails", kPromptDetailsFields);
}
Status ReadValue(JsonReader& reader, ResponseInputTokensDetails& out) {
    return ReadRecord(reader, out, "ResponseInputTokensDetails", kInputDetailsFields);
}
Status ReadValue(JsonReader& reader, ChatUsage& out) {
    return ReadRecord(reader, out, "ChatUsage", kChatUsageFields);
}
Status ReadValue(JsonReader& reader, ResponsesUsage& out) {
    return ReadRecord(reader, out, "ResponsesUsage", kResponsesUsageFields);
}

TokenCounts CountTokens(const ChatUsage& usage) {
    const auto cached = usage.promptTokensDetails ? usage.promptTokensDetails->cachedTokens : std::nullopt;
    return Counts(usage.promptTokens, usage.completionTokens, usage.totalTokens, cached);
}

TokenCounts CountTokens(const ResponsesUsage& usage) {
    const auto cached = usage.inputTokensDetails ? usage.inputTokensDetails->cachedTokens : std::nullopt;
    return Counts(usage.inputTokens, usage.outputTokens, usage.totalTokens, cached);
}

}  // namespace pinnacove::records
