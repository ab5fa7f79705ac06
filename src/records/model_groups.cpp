/*
 * Parses the folder groups of a model answer with two field tables, each handed to ReadRecord,
 * whose first failure comes back as the returned Status.
 */
#include "records/model_groups.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

// Aliases share one slot: "folder_name" followed by "name" fails as a duplicate of `folder_name`.
constexpr std::array kGroupFields = {
    InField<&ModelGroup::folderName>("folder_name", kDefaulted, "folderName", "name"),
    InField<&ModelGroup::iconKeys>("icon_keys", kDefaulted, "iconKeys", "keys"),
    InField<&ModelGroup::folderSize>("folder_size", kDefaulted, "folderSize", "size"),
};

constexpr std::array kPayloadFields = {InField<&ModelGroupsPayload::groups>("groups", kDefaulted)};

}  // namespace

Status ReadValue(JsonReader& reader, ModelGroup& out) {
    return ReadRecord(reader, out, "ModelGroup", kGroupFields);
}
Status ReadValue(JsonReader& reader, ModelGroupsPayload& out) {
    return ReadRecord(reader, out, "ModelGroupsPayload", kPayloadFields);
}

}  // namespace pinnacove::records
