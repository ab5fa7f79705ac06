/*
 * Turns the assistant's records from JSON into structs and back with constant tables, one row per
 * key or enum text. The ReadValue and WriteValue overloads pair a type with its table, and
 * ReadRecord, ReadEnum, WriteRecord and EnumTextOf do the work. Members that are records or enums
 * go through the same overloads, so a chat result writes its groups with the AiGroup table.
 * InField rows serve reading, OutField rows writing, and Field rows both, so a changed key in a
 * Field row changes both directions.
 */
#include "records/ai_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

// Two texts share kOpenAi, so the spelling is lost once read: code that holds an AiProvider cannot
// tell "openai-compatible" from "openai".
constexpr std::array kProviders = {
    EnumText<AiProvider>{"openai", AiProvider::kOpenAi},
    EnumText<AiProvider>{"openai-compatible", AiProvider::kOpenAi},
    EnumText<AiProvider>{"anthropic", AiProvider::kAnthropic},
};

constexpr std::array kProtocols = {
    EnumText<AiCompatibleProtocol>{"responses", AiCompatibleProtocol::kResponses},
    EnumText<AiCompatibleProtocol>{"chat-completions", AiCompatibleProtocol::kChatCompletions},
};

constexpr std::array kEfforts = {
    EnumText<AiReasoningEffort>{"none", AiReasoningEffort::kNone},
    EnumText<AiReasoningEffort>{"low", AiReasoningEffort::kLow},
    EnumText<AiReasoningEffort>{"medium", AiReasoningEffort::kMedium},
    EnumText<AiReasoningEffort>{"high", AiReasoningEffort::kHigh},
};

// Base URL, key and model must be present; the other rows may be missing, and then the
// initialisers in AiConfig count, such as kResponses for the protocol. The rows are for reading
// only and AiConfig has no WriteValue here, which keeps the API key out of written JSON.
constexpr std::array kAiConfigFields = {
    InField<&AiConfig::provider>("provider", kDefaulted),
    InField<&AiConfig::baseUrl>("base_url", kRequired),
    InField<&AiConfig::apiKey>("api_key", kRequired),
    InField<&AiConfig::model>("model", kRequired),
    InField<&AiConfig::customPrompt>("custom_prompt", kDefaulted),
    InField<&AiConfig::temperature>("temperature", kDefaulted),
    InField<&AiConfig::compatibleProtocol>("compatible_protocol", kDefaulted),
    InField<&AiConfig::reasoningEffort>("reasoning_effort", kDefaulted),
};

// Field rows, because the icon list is read from the page and written again for a prompt. Both
// directions use the same snake_case keys.
constexpr std::array kAiIconInputFields = {
    Field<&AiIconInput::key>("key", kRequired),
    Field<&AiIconInput::name>("name", kRequired),
    Field<&AiIconInput::targetLeaf>("target_leaf", kDefaulted),
    Field<&AiIconInput::itemType>("item_type", kDefaulted),
};

// The role is read as plain text; no table limits it to certain values.
constexpr std::array kAiChatMessageFields = {
    InField<&AiChatMessageInput::role>("role", kRequired),
    InField<&AiChatMessageInput::content>("content", kRequired),
};

// The Emit condition matters to writing and the two trailing names to reading. A group read from
// "size": "large" is therefore written back as "folder_size": "large".
constexpr std::array kAiGroupFields = {
    Field<&AiGroup::folderName>("folder_name", kRequired),
    Field<&AiGroup::iconKeys>("icon_keys", kRequired),
    Field<&AiGroup::folderSize>("folder_size", kDefaulted, Emit::kUnlessAbsent, "folderSize", "size"),
};

// The rows do not compare placement with folderName: "folder_name" appears whenever the optional
// is set, so whoever fills the record must keep the two in step.
constexpr std::array kWebsiteAdditionFields = {
    OutField<&AiWebsiteAddition::url>("url"),
    OutField<&AiWebsiteAddition::displayName>("display_name"),
    OutField<&AiWebsiteAddition::placement>("placement"),
    OutField<&AiWebsiteAddition::folderName>("folder_name", Emit::kUnlessAbsent),
};

// Groups and leftover have no Emit condition, so their keys stay even for empty lists, while the
// last two keys can be missing and a consumer must allow for that.
constexpr std::array kChatResultFields = {
    OutField<&AiChatResult::content>("content"),
    OutField<&AiChatResult::groups>("groups"),
    OutField<&AiChatResult::leftover>("leftover"),
    OutField<&AiChatResult::websiteAdditions>("website_additions", Emit::kUnlessEmpty),
    OutField<&AiChatResult::runId>("run_id", Emit::kUnlessAbsent),
};

constexpr std::array kOrganizeResultFields = {
    OutField<&AiOrganizeResult::runId>("run_id"),
    OutField<&AiOrganizeResult::groups>("groups"),
    OutField<&AiOrganizeResult::leftover>("leftover"),
};

constexpr std::array kClassifyResultFields = {
    OutField<&AiClassifyResult::groups>("groups"),
    OutField<&AiClassifyResult::leftover>("leftover"),
};

}  // namespace

// ReadRecord needs an overload like this for the type of each member, so the enum readers here are
// what lets AiConfig hold enums.
Status ReadValue(JsonReader& reader, AiProvider& out) {
    return ReadEnum(reader, out, kProviders);
}
Status ReadValue(JsonReader& reader, AiCompatibleProtocol& out) {
    return ReadEnum(reader, out, kProtocols);
}
Status ReadValue(JsonReader& reader, AiReasoningEffort& out) {
    return ReadEnum(reader, out, kEfforts);
}
Status ReadValue(JsonReader& reader, AiConfig& out) {
    return ReadRecord(reader, out, "AiConfig", kAiConfigFields);
}
Status ReadValue(JsonReader& reader, AiIconInput& out) {
    return ReadRecord(reader, out, "AiIconInput", kAiIconInputFields);
}
Status ReadValue(JsonReader& reader, AiChatMessageInput& out) {
    return ReadRecord(reader, out, "AiChatMessageInput", kAiChatMessageFields);
}
Status ReadValue(JsonReader& reader, AiGroup& out) {
    return ReadRecord(reader, out, "AiGroup", kAiGroupFields);
}

void WriteValue(JsonWriter& writer, AiProvider value) {
    writer.String(EnumTextOf(value, kProviders));
}
void WriteValue(JsonWriter& writer, AiCompatibleProtocol value) {
    writer.String(EnumTextOf(value, kProtocols));
}
void WriteValue(JsonWriter& writer, AiReasoningEffort value) {
    writer.String(EnumTextOf(value, kEfforts));
}
void WriteValue(JsonWriter& writer, const AiIconInput& value) {
    WriteRecord(writer, value, kAiIconInputFields);
}
void WriteValue(JsonWriter& writer, const AiGroup& value) {
    WriteRecord(writer, value, kAiGroupFields);
}

// In nlohmann::json a braced list of pairs that each start with a string becomes an object, not an
// array of arrays. The keys repeat those of kAiChatMessageFields by hand, so change them together.
// The default json type sorts its keys, so a dump shows "content" before "role".
nlohmann::json ToJsonValue(const AiChatMessageInput& message) {
    return nlohmann::json{{"role", message.role}, {"content", message.content}};
}

void WriteValue(JsonWriter& writer, const AiWebsiteAddition& value) {
    WriteRecord(writer, value, kWebsiteAdditionFields);
}
void WriteValue(JsonWriter& writer, const AiChatResult& value) {
    WriteRecord(writer, value, kChatResultFields);
}
void WriteValue(JsonWriter& writer, const AiOrganizeResult& value) {
    WriteRecord(writer, value, kOrganizeResultFields);
}
void WriteValue(JsonWriter& writer, const AiClassifyResult& value) {
    WriteRecord(writer, value, kClassifyResultFields);
}

}  // namespace pinnacove::records
