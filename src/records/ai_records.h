#pragma once
// The assistant's records: what the page sends to its commands (model settings, icons,
// chat messages, applied groups) and what the commands answer. Keys are snake_case.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records {

// "openai-compatible" is read as kOpenAi.
enum class AiProvider : std::uint8_t { kOpenAi, kAnthropic };
enum class AiCompatibleProtocol : std::uint8_t { kResponses, kChatCompletions };
enum class AiReasoningEffort : std::uint8_t { kNone, kLow, kMedium, kHigh };

// The user's model-provider settings. Only snake_case keys are accepted; `apiKey` is the
// user's own credential and must never appear in logs or messages.
struct AiConfig {
    AiProvider provider = AiProvider::kOpenAi;
    std::string baseUrl;
    std::string apiKey;
    std::string model;
    std::optional<std::string> customPrompt;
    std::optional<float> temperature;
    AiCompatibleProtocol compatibleProtocol = AiCompatibleProtocol::kResponses;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::kNone;

    bool operator==(const AiConfig&) const = default;
};

// One icon offered for organising; also written, as the icon list of a prompt.
struct AiIconInput {
    std::string key;
    std::string name;
    std::string targetLeaf;
    std::string itemType;

    bool operator==(const AiIconInput&) const = default;
};

struct AiChatMessageInput {
    std::string role;
    std::string content;

    bool operator==(const AiChatMessageInput&) const = default;
};

// One folder of icons. Read with "folderSize" and "size" as further keys of the size;
// written with "folder_size" only, and only when there is a size.
struct AiGroup {
    std::string folderName;
    std::vector<std::string> iconKeys;
    std::optional<std::string> folderSize;

    bool operator==(const AiGroup&) const = default;
};

Status ReadValue(JsonReader& reader, AiProvider& out);
Status ReadValue(JsonReader& reader, AiCompatibleProtocol& out);
Status ReadValue(JsonReader& reader, AiReasoningEffort& out);
Status ReadValue(JsonReader& reader, AiConfig& out);
Status ReadValue(JsonReader& reader, AiIconInput& out);
Status ReadValue(JsonReader& reader, AiChatMessageInput& out);
Status ReadValue(JsonReader& reader, AiGroup& out);

void WriteValue(JsonWriter& writer, AiProvider value);
void WriteValue(JsonWriter& writer, AiCompatibleProtocol value);
void WriteValue(JsonWriter& writer, AiReasoningEffort value);
void WriteValue(JsonWriter& writer, const AiIconInput& value);
void WriteValue(JsonWriter& writer, const AiGroup& value);

// {"role": ..., "content": ...} as a generic value, for request bodies built as values.
nlohmann::json ToJsonValue(const AiChatMessageInput& message);

// A website icon that the chat agent proposes to add; `folderName` is set exactly when
// `placement` is "folder".
struct AiWebsiteAddition {
    std::string url;
    std::string displayName;
    std::string placement;  // "grid", "dock" or "folder"
    std::optional<std::string> folderName;

    bool operator==(const AiWebsiteAddition&) const = default;
};

struct AiChatResult {
    std::string content;
    std::vector<AiGroup> groups;
    std::vector<std::string> leftover;
    std::vector<AiWebsiteAddition> websiteAdditions;  // left out when empty
    std::optional<std::string> runId;                 // left out when absent

    bool operator==(const AiChatResult&) const = default;
};

struct AiOrganizeResult {
    std::string runId;
    std::vector<AiGroup> groups;
    std::vector<std::string> leftover;

    bool operator==(const AiOrganizeResult&) const = default;
};

struct AiClassifyResult {
    std::vector<AiGroup> groups;
    std::vector<std::string> leftover;

    bool operator==(const AiClassifyResult&) const = default;
};

void WriteValue(JsonWriter& writer, const AiWebsiteAddition& value);
void WriteValue(JsonWriter& writer, const AiChatResult& value);
void WriteValue(JsonWriter& writer, const AiOrganizeResult& value);
void WriteValue(JsonWriter& writer, const AiClassifyResult& value);

}  // namespace pinnacove::records
