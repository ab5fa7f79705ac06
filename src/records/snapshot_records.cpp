/*
 * Reads and writes icon snapshots with one table per record for both directions, so renaming a key
 * changes what is accepted as well as what is written, and files saved under the old key no longer
 * fill that field.
 */
#include "records/snapshot_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;
using Item = SnapshotIconItem;

// An empty object is accepted and leaves all four members as they were.
constexpr std::array kLegacyPathsFields = {
    Field<&LegacySnapshotIconPaths::master>("master", kDefaulted),
    Field<&LegacySnapshotIconPaths::small>("small", kDefaulted),
    Field<&LegacySnapshotIconPaths::medium>("medium", kDefaulted),
    Field<&LegacySnapshotIconPaths::large>("large", kDefaulted),
};

// Row order is the order of keys in the output and of elements in the array form. "item_type" is
// required at index 12, so an array of 12 elements fails with "invalid length 12" although
// defaulted fields come before it. Only "icons" can be left out on writing.
constexpr std::array kItemFields = {
    Field<&Item::id>("id", kRequired),
    Field<&Item::key>("key", kRequired),
    Field<&Item::displayOrder>("display_order", kDefaulted),
    Field<&Item::name>("name", kRequired),
    Field<&Item::path>("path", kRequired),
    Field<&Item::targetPath>("target_path", kRequired),
    Field<&Item::launchArguments>("launch_arguments", kDefaulted),
    Field<&Item::workingDirectory>("working_directory", kDefaulted),
    Field<&Item::customIconPath>("custom_icon_path", kDefaulted),
    Field<&Item::iconSource>("icon_source", kDefaulted),
    Field<&Item::iconColor>("icon_color", kDefaulted),
    Field<&Item::iconText>("icon_text", kDefaulted),
    Field<&Item::itemType>("item_type", kRequired),
    Field<&Item::origin>("origin", kDefaulted),
    Field<&Item::hidden>("hidden", kDefaulted),
    Field<&Item::icon>("icon", kDefaulted),
    Field<&Item::automaticTargetIconCache>("automatic_target_icon_cache", kDefaulted),
    Field<&Item::automaticTargetIconCacheVersion>("automatic_target_icon_cache_version", kDefaulted),
    Field<&Item::icons>("icons", kDefaulted, Emit::kUnlessAbsent),
};

// The version must be present, but it is only stored here, not compared with a supported one.
constexpr std::array kSnapshotFields = {
    Field<&IconSnapshot::version>("version", kRequired),
    Field<&IconSnapshot::icons>("icons", kRequired),
};

}  // namespace

Status ReadValue(JsonReader& reader, LegacySnapshotIconPaths& out) {
    return ReadRecord(reader, out, "LegacySnapshotIconPaths", kLegacyPathsFields);
}
Status ReadValue(JsonReader& reader, SnapshotIconItem& out) {
    return ReadRecord(reader, out, "SnapshotIconItem", kItemFields);
}
Status ReadValue(JsonReader& reader, IconSnapshot& out) {
    return ReadRecord(reader, out, "IconSnapshot", kSnapshotFields);
}
void WriteValue(JsonWriter& writer, const LegacySnapshotIconPaths& value) {
    WriteRecord(writer, value, kLegacyPathsFields);
}
void WriteValue(JsonWriter& writer, const SnapshotIconItem& value) {
    WriteRecord(writer, value, kItemFields);
}
void WriteValue(JsonWriter& writer, const IconSnapshot& value) {
    WriteRecord(writer, value, kSnapshotFields);
}

}  // namespace pinnacove::records
