#pragma once
// The icon snapshot files ("icon_library_snapshot.json" and the two older files of the
// same form): read whole from text, written whole in an indented layout (two spaces per
// level, ": " between key and value, no final line feed). snake_case keys, no aliases.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records {

// Per-size image paths that older files carry; all four are written whenever present.
struct LegacySnapshotIconPaths {
    std::string master;
    std::string small;
    std::string medium;
    std::string large;

    bool operator==(const LegacySnapshotIconPaths&) const = default;
};

struct SnapshotIconItem {
    std::string id;
    std::string key;
    std::uint64_t displayOrder = 0;
    std::string name;
    std::string path;
    std::string targetPath;
    std::string launchArguments;
    std::string workingDirectory;
    std::string customIconPath;
    std::string iconSource;
    std::string iconColor;
    std::string iconText;
    std::string itemType;
    std::string origin = "import";
    bool hidden = false;
    std::string icon;
    bool automaticTargetIconCache = false;
    std::uint32_t automaticTargetIconCacheVersion = 0;
    std::optional<LegacySnapshotIconPaths> icons;  // written only when present, never as null

    bool operator==(const SnapshotIconItem&) const = default;
};

struct IconSnapshot {
    std::uint32_t version = 0;  // the library writes 2; reading gives it no meaning
    std::vector<SnapshotIconItem> icons;

    bool operator==(const IconSnapshot&) const = default;
};

Status ReadValue(JsonReader& reader, LegacySnapshotIconPaths& out);
Status ReadValue(JsonReader& reader, SnapshotIconItem& out);
Status ReadValue(JsonReader& reader, IconSnapshot& out);
void WriteValue(JsonWriter& writer, const LegacySnapshotIconPaths& value);
void WriteValue(JsonWriter& writer, const SnapshotIconItem& value);
void WriteValue(JsonWriter& writer, const IconSnapshot& value);

// The whole file, as it is stored.
inline Result<IconSnapshot> ReadIconSnapshot(std::string_view text) {
    return ReadFromText<IconSnapshot>(text);
}
inline std::string WriteIconSnapshot(const IconSnapshot& snapshot) {
    return ToPrettyJson(snapshot);
}

}  // namespace pinnacove::records
