#include "records/memory_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

constexpr std::array kStatuses = {
    EnumText<AgentRunStatus>{"drafted", AgentRunStatus::kDrafted},
    EnumText<AgentRunStatus>{"applied", AgentRunStatus::kApplied},
};

constexpr std::array kGroupFields = {
    Field<&AgentRunGroup::folderName>("folderName", kRequired),
    Field<&AgentRunGroup::folderSize>("folderSize", kDefaulted, Emit::kUnlessAbsent),
    Field<&AgentRunGroup::iconKeys>("iconKeys", kDefaulted),
    Field<&AgentRunGroup::iconNames>("iconNames", kDefaulted),
};

constexpr std::array kRunFields = {
    Field<&AgentRunRecord::runId>("runId", kRequired),
    Field<&AgentRunRecord::createdAt>("createdAt", kRequired),
    Field<&AgentRunRecord::updatedAt>("updatedAt", kRequired),
    Field<&AgentRunRecord::status>("status", kRequired),
    Field<&AgentRunRecord::model>("model", kRequired),
    Field<&AgentRunRecord::iconCount>("iconCount", kRequired),
    Field<&AgentRunRecord::customPrompt>("customPrompt", kDefaulted),
    Field<&AgentRunRecord::groups>("groups", kDefaulted),
    Field<&AgentRunRecord::leftoverCount>("leftoverCount", kRequired),
};

constexpr std::array kMemoryFields = {Field<&AgentMemory::runs>("runs", kDefaulted)};

}  // namespace

Status ReadValue(JsonReader& reader, AgentRunStatus& out) {
    return ReadEnum(reader, out, kStatuses);
}
Status ReadValue(JsonReader& reader, AgentRunGroup& out) {
    return ReadRecord(reader, out, "AgentRunGroup", kGroupFields);
}
Status ReadValue(JsonReader& reader, AgentRunRecord& out) {
    return ReadRecord(reader, out, "AgentRunRecord", kRunFields);
}
Status ReadValue(JsonReader& reader, AgentMemory& out) {
    return ReadRecord(reader, out, "AgentMemory", kMemoryFields);
}
void WriteValue(JsonWriter& writer, AgentRunStatus value) {
    writer.String(EnumTextOf(value, kStatuses));
}
void WriteValue(JsonWriter& writer, const AgentRunGroup& value) {
    WriteRecord(writer, value, kGroupFields);
}
void WriteValue(JsonWriter& writer, const AgentRunRecord& value) {
    WriteRecord(writer, value, kRunFields);
}
void WriteValue(JsonWriter& writer, const AgentMemory& value) {
    WriteRecord(writer, value, kMemoryFields);
}

}  // namespace pinnacove::records
