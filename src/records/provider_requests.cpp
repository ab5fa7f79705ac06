/*
 * Builds the JSON bodies for three model protocols from an AiConfig and a message list. A builder
 * fills a request struct, and that struct's WriteValue later walks its field table, calling the
 * WriteValue overload of each member's type until it reaches plain values and enum texts. Building
 * and writing are separate steps that share only constant tables, so a caller may still adjust a
 * request in between. A new member needs both a table row and a WriteValue overload for its type.
 */
#include "records/provider_requests.h"

#include "base/unicode.h"
#include "records/record_table.h"

namespace pinnacove::records {
namespace {

constexpr std::array kRoles = {
    EnumText<LlmRole>{"system", LlmRole::kSystem},
    EnumText<LlmRole>{"user", LlmRole::kUser},
    EnumText<LlmRole>{"assistant", LlmRole::kAssistant},
};
constexpr std::array kFormatTypes = {EnumText<ResponseFormatType>{"json_object", ResponseFormatType::kJsonObject}};
constexpr std::array kLevels = {
    EnumText<ReasoningLevel>{"low", ReasoningLevel::kLow},
    EnumText<ReasoningLevel>{"medium", ReasoningLevel::kMedium},
    EnumText<ReasoningLevel>{"high", ReasoningLevel::kHigh},
};
constexpr std::array kThinkingTypes = {EnumText<ThinkingType>{"enabled", ThinkingType::kEnabled}};

constexpr std::array kMessageFields = {
    OutField<&LlmMessage::role>("role"),
    OutField<&LlmMessage::content>("content"),
};
constexpr std::array kResponseFormatFields = {OutField<&ResponseFormat::type>("type")};
constexpr std::array kReasoningFields = {OutField<&ReasoningOptions::effort>("effort")};
constexpr std::array kThinkingFields = {
    OutField<&ThinkingOptions::type>("type"),
    OutField<&ThinkingOptions::budgetTokens>("budget_tokens"),
};

// "stream" has no Emit argument, so it is written even when false. The level is nested here, as in
// "reasoning":{"effort":"high"}, while the chat completions table writes it flat as
// "reasoning_effort":"high".
constexpr std::array kResponsesFields = {
    OutField<&ResponsesRequest::model>("model"),
    OutField<&ResponsesRequest::input>("input"),
    OutField<&ResponsesRequest::stream>("stream"),
    OutField<&ResponsesRequest::temperature>("temperature", Emit::kUnlessAbsent),
    OutField<&ResponsesRequest::reasoning>("reasoning", Emit::kUnlessAbsent),
};

constexpr std::array kChatCompletionsFields = {
    OutField<&ChatCompletionsRequest::model>("model"),
    OutField<&ChatCompletionsRequest::messages>("messages"),
    OutField<&ChatCompletionsRequest::stream>("stream"),
    OutField<&ChatCompletionsRequest::temperature>("temperature", Emit::kUnlessAbsent),
    OutField<&ChatCompletionsRequest::responseFormat>("response_format", Emit::kUnlessAbsent),
    OutField<&ChatCompletionsRequest::reasoningEffort>("reasoning_effort", Emit::kUnlessAbsent),
};

// "max_tokens" is always written, so a request that did not come from
// BuildAnthropicMessagesRequest goes out with the struct's default of 0 unless the caller sets it.
constexpr std::array kAnthropicFields = {
    OutField<&AnthropicMessagesRequest::model>("model"),
    OutField<&AnthropicMessagesRequest::system>("system", Emit::kUnlessAbsent),
    OutField<&AnthropicMessagesRequest::messages>("messages"),
    OutField<&AnthropicMessagesRequest::maxTokens>("max_tokens"),
    OutField<&AnthropicMessagesRequest::stream>("stream"),
    OutField<&AnthropicMessagesRequest::thinking>("thinking", Emit::kUnlessAbsent),
};

// Without reasoning a body asks for this many output tokens; with thinking, the thinking
// budget comes on top of it.
constexpr std::uint32_t kAnswerTokens = 4096;

// Maps kNone to an empty optional, which makes the tables drop the reasoning member altogether.
// With no default case, an enumerator added later without its own case would also end up as no
// reasoning.
std::optional<ReasoningLevel> LevelOf(AiReasoningEffort effort) {
    switch (effort) {
        case AiReasoningEffort::kLow:
            return ReasoningLevel::kLow;
        case AiReasoningEffort::kMedium:
            return ReasoningLevel::kMedium;
        case AiReasoningEffort::kHigh:
            return ReasoningLevel::kHigh;
        case AiReasoningEffort::kNone:
            break;
    }
    return std::nullopt;
}

std::uint32_t ThinkingBudget(ReasoningLevel level) {
    switch (level) {
        case ReasoningLevel::kLow:
            return 1024;
        case ReasoningLevel::kMedium:
            return 4096;
        case ReasoningLevel::kHigh:
            return 8192;
    }
    // Reached only by a value outside the enumeration, which then gets the same budget as kLow.
    return 1024;
}

// Returns a new string and leaves the config as it was. If trimming leaves nothing, "model" is
// still written, as an empty text, because no builder checks it.
std::string TrimmedModel(const AiConfig& config) {
    return std::string(unicode::TrimWhiteSpace(config.model));
}

}  // namespace

ResponsesRequest BuildResponsesRequest(const AiConfig& config, std::vector<LlmMessage> messages) {
    ResponsesRequest request;
    request.model = TrimmedModel(config);
    // System messages stay in the list here, at their place and with the role "system"; only the
    // Anthropic builder pulls them out.
    request.input = std::move(messages);
    request.temperature = config.temperature;
    if (const auto level = LevelOf(config.reasoningEffort)) request.reasoning = ReasoningOptions{*level};
    return request;
}

ChatCompletionsRequest BuildChatCompletionsRequest(const AiConfig& config, std::vector<LlmMessage> messages,
                                                   bool jsonObjectAnswer) {
    ChatCompletionsRequest request;
    request.model = TrimmedModel(config);
    request.messages = std::move(messages);
    request.temperature = config.temperature;
    // A default ResponseFormat already holds kJsonObject, so this line is enough to write
    // "response_format":{"type":"json_object"}. Otherwise the optional stays empty and the key is
    // left out.
    if (jsonObjectAnswer) request.responseFormat = ResponseFormat{};
    request.reasoningEffort = LevelOf(config.reasoningEffort);
    return request;
}

// Splits the list by role and keeps the order within each part. For system "A", user "Q", system
// "B", the result is system "A\n\nB" and the single message "Q".
AnthropicMessagesRequest BuildAnthropicMessagesRequest(const AiConfig& config, std::vector<LlmMessage> messages) {
    AnthropicMessagesRequest request;
    request.model = TrimmedModel(config);
    for (LlmMessage& message : messages) {
        if (message.role != LlmRole::kSystem) {
            request.messages.push_back(std::move(message));
            // The message has been moved from, so the system branch below must not read its
            // content.
            continue;
        }
        // Tests whether a system text was set, not whether it holds characters. An empty first
        // system message therefore counts: followed by "B" it gives "\n\nB", and on its own it is
        // written as an empty "system".
        if (request.system) {
            *request.system += "\n\n";
            *request.system += message.content;
        } else {
            request.system = std::move(message.content);
        }
    }
    // Set before the thinking budget is added, so the total stays above the budget: 4096 + 1024 =
    // 5120 for low, 4096 + 4096 = 8192 for medium and 4096 + 8192 = 12288 for high.
    request.maxTokens = kAnswerTokens;
    if (const auto level = LevelOf(config.reasoningEffort)) {
        request.thinking = ThinkingOptions{ThinkingType::kEnabled, ThinkingBudget(*level)};
        request.maxTokens += request.thinking->budgetTokens;
    }
    return request;
}

void WriteValue(JsonWriter& writer, LlmRole value) {
    writer.String(EnumTextOf(value, kRoles));
}
void WriteValue(JsonWriter& writer, const LlmMessage& value) {
    WriteRecord(writer, value, kMessageFields);
}
void WriteValue(JsonWriter& writer, ResponseFormatType value) {
    writer.String(EnumTextOf(value, kFormatTypes));
}
void WriteValue(JsonWriter& writer, const ResponseFormat& value) {
    WriteRecord(writer, value, kResponseFormatFields);
}
void WriteValue(JsonWriter& writer, ReasoningLevel value) {
    writer.String(EnumTextOf(value, kLevels));
}
void WriteValue(JsonWriter& writer, const ReasoningOptions& value) {
    WriteRecord(writer, value, kReasoningFields);
}
void WriteValue(JsonWriter& writer, ThinkingType value) {
    writer.String(EnumTextOf(value, kThinkingTypes));
}
void WriteValue(JsonWriter& writer, const ThinkingOptions& value) {
    WriteRecord(writer, value, kThinkingFields);
}
void WriteValue(JsonWriter& writer, const ResponsesRequest& value) {
    WriteRecord(writer, value, kResponsesFields);
}
void WriteValue(JsonWriter& writer, const ChatCompletionsRequest& value) {
    WriteRecord(writer, value, kChatCompletionsFields);
}
void WriteValue(JsonWriter& writer, const AnthropicMessagesRequest& value) {
    WriteRecord(writer, value, kAnthropicFields);
}

}  // namespace pinnacove::records
