#pragma once
// The assistant's memory of its icon-organising runs, kept as compact JSON text in the
// layout store under "pinnacove.ai.agent.memory.v1". camelCase keys, no aliases.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records {

inline constexpr std::string_view kAgentMemoryKey = "pinnacove.ai.agent.memory.v1";

enum class AgentRunStatus : std::uint8_t { kDrafted, kApplied };

struct AgentRunGroup {
    std::string folderName;
    std::optional<std::string> folderSize;  // left out when absent
    std::vector<std::string> iconKeys;
    std::vector<std::string> iconNames;  // may be shorter than iconKeys

    bool operator==(const AgentRunGroup&) const = default;
};

struct AgentRunRecord {
    std::string runId;
    std::int64_t createdAt = 0;  // seconds since the Unix epoch
    std::int64_t updatedAt = 0;
    AgentRunStatus status = AgentRunStatus::kDrafted;
    std::string model;
    std::uint64_t iconCount = 0;
    std::string customPrompt;
    std::vector<AgentRunGroup> groups;
    std::uint64_t leftoverCount = 0;

    bool operator==(const AgentRunRecord&) const = default;
};

struct AgentMemory {
    std::vector<AgentRunRecord> runs;

    bool operator==(const AgentMemory&) const = default;
};

Status ReadValue(JsonReader& reader, AgentRunStatus& out);
Status ReadValue(JsonReader& reader, AgentRunGroup& out);
Status ReadValue(JsonReader& reader, AgentRunRecord& out);
Status ReadValue(JsonReader& reader, AgentMemory& out);
void WriteValue(JsonWriter& writer, AgentRunStatus value);
void WriteValue(JsonWriter& writer, const AgentRunGroup& value);
void WriteValue(JsonWriter& writer, const AgentRunRecord& value);
void WriteValue(JsonWriter& writer, const AgentMemory& value);

}  // namespace pinnacove::records
