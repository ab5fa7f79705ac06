#pragma once
// Token accounting that model providers put into their stream events, read from the
// event's parsed JSON value. Nothing is required; null reads as absent. A value that does
// not read is treated by the assistant as an event without usage.
#include <cstdint>
#include <optional>

#include "records/json_reader.h"

namespace pinnacove::records {

struct PromptTokensDetails {
    std::optional<std::uint64_t> cachedTokens;

    bool operator==(const PromptTokensDetails&) const = default;
};

// Same form as PromptTokensDetails; a type of its own so that its errors name it.
struct ResponseInputTokensDetails {
    std::optional<std::uint64_t> cachedTokens;

    bool operator==(const ResponseInputTokensDetails&) const = default;
};

// From OpenAI Chat Completions stream chunks.
struct ChatUsage {
    std::optional<std::uint64_t> promptTokens;
    std::optional<std::uint64_t> completionTokens;
    std::optional<std::uint64_t> totalTokens;
    std::optional<PromptTokensDetails> promptTokensDetails;

    bool operator==(const ChatUsage&) const = default;
};

// From the completion event of the OpenAI Responses API.
struct ResponsesUsage {
    std::optional<std::uint64_t> inputTokens;
    std::optional<std::uint64_t> outputTokens;
    std::optional<std::uint64_t> totalTokens;
    std::optional<ResponseInputTokensDetails> inputTokensDetails;

    bool operator==(const ResponsesUsage&) const = default;
};

Status ReadValue(JsonReader& reader, PromptTokensDetails& out);
Status ReadValue(JsonReader& reader, ResponseInputTokensDetails& out);
Status ReadValue(JsonReader& reader, ChatUsage& out);
Status ReadValue(JsonReader& reader, ResponsesUsage& out);

// The four counts a run reports; absent counts are 0, a missing total is input plus
// output, saturating instead of wrapping.
struct TokenCounts {
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t cached = 0;
    std::uint64_t total = 0;

    bool operator==(const TokenCounts&) const = default;
};

TokenCounts CountTokens(const ChatUsage& usage);
TokenCounts CountTokens(const ResponsesUsage& usage);

}  // namespace pinnacove::records
