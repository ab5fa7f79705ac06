#pragma once
// Request bodies of the one-shot icon classification, one per model wire protocol, and
// the builders that fill them from the user's AiConfig. Written only, compact, members in
// field order; absent optional members are left out entirely.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/ai_records.h"
#include "records/json_writer.h"

namespace pinnacove::records {

enum class LlmRole : std::uint8_t { kSystem, kUser, kAssistant };

struct LlmMessage {
    LlmRole role = LlmRole::kUser;
    std::string content;

    bool operator==(const LlmMessage&) const = default;
};

enum class ResponseFormatType : std::uint8_t { kJsonObject };

struct ResponseFormat {
    ResponseFormatType type = ResponseFormatType::kJsonObject;

    bool operator==(const ResponseFormat&) const = default;
};

// The requested reasoning level, for the protocols that take one ("low", "medium", "high").
enum class ReasoningLevel : std::uint8_t { kLow, kMedium, kHigh };

struct ReasoningOptions {
    ReasoningLevel effort = ReasoningLevel::kLow;

    bool operator==(const ReasoningOptions&) const = default;
};

enum class ThinkingType : std::uint8_t { kEnabled };

struct ThinkingOptions {
    ThinkingType type = ThinkingType::kEnabled;
    std::uint32_t budgetTokens = 0;

    bool operator==(const ThinkingOptions&) const = default;
};

struct ResponsesRequest {
    std::string model;
    std::vector<LlmMessage> input;
    bool stream = true;
    std::optional<float> temperature;
    std::optional<ReasoningOptions> reasoning;

    bool operator==(const ResponsesRequest&) const = default;
};

struct ChatCompletionsRequest {
    std::string model;
    std::vector<LlmMessage> messages;
    bool stream = true;
    std::optional<float> temperature;
    std::optional<ResponseFormat> responseFormat;
    std::optional<ReasoningLevel> reasoningEffort;

    bool operator==(const ChatCompletionsRequest&) const = default;
};

struct AnthropicMessagesRequest {
    std::string model;
    std::optional<std::string> system;
    std::vector<LlmMessage> messages;
    std::uint32_t maxTokens = 0;
    bool stream = true;
    std::optional<ThinkingOptions> thinking;

    bool operator==(const AnthropicMessagesRequest&) const = default;
};

ResponsesRequest BuildResponsesRequest(const AiConfig& config, std::vector<LlmMessage> messages);
// `jsonObjectAnswer` asks the model for a JSON object (response_format json_object).
ChatCompletionsRequest BuildChatCompletionsRequest(const AiConfig& config, std::vector<LlmMessage> messages,
                                                   bool jsonObjectAnswer);
// System messages move into "system", joined by blank lines; the temperature is never sent.
AnthropicMessagesRequest BuildAnthropicMessagesRequest(const AiConfig& config, std::vector<LlmMessage> messages);

void WriteValue(JsonWriter& writer, LlmRole value);
void WriteValue(JsonWriter& writer, const LlmMessage& value);
void WriteValue(JsonWriter& writer, ResponseFormatType value);
void WriteValue(JsonWriter& writer, const ResponseFormat& value);
void WriteValue(JsonWriter& writer, ReasoningLevel value);
void WriteValue(JsonWriter& writer, const ReasoningOptions& value);
void WriteValue(JsonWriter& writer, ThinkingType value);
void WriteValue(JsonWriter& writer, const ThinkingOptions& value);
void WriteValue(JsonWriter& writer, const ResponsesRequest& value);
void WriteValue(JsonWriter& writer, const ChatCompletionsRequest& value);
void WriteValue(JsonWriter& writer, const AnthropicMessagesRequest& value);

}  // namespace pinnacove::records
