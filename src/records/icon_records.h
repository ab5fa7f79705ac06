#pragma once
// Records of the icon-library and layout-store commands: the inputs the page sends
// (read from command arguments) and the results and event payloads the back end writes.
// Inputs use camelCase keys; the icon-list results, InvalidIconEntry, ImportStats and
// WebsiteIconResult use snake_case keys, the import and drag records camelCase.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records {

// ---- inputs (read only) ----

// A new icon entry. `displayName` and `targetPath` are required; the others default to "".
// Nothing is trimmed or checked here; the icon library validates afterwards.
struct CreateIconEntryInput {
    std::string displayName;
    std::string targetPath;
    std::string origin;
    std::string launchArguments;
    std::string workingDirectory;
    std::string customIconPath;
    std::string websiteIconBase64;
    std::string generatedIconBase64;
    std::string iconSource;
    std::string iconColor;
    std::string iconText;

    bool operator==(const CreateIconEntryInput&) const = default;
};

// An edit of an existing entry: `id` first, then the fields of a new entry.
struct UpdateIconEntryInput : CreateIconEntryInput {
    std::string id;

    bool operator==(const UpdateIconEntryInput&) const = default;
};

struct IconMutationTarget {
    std::string id;

    bool operator==(const IconMutationTarget&) const = default;
};

// One key to store. `payload` must be a string (the page sends its JSON as text).
struct LayoutPayloadEntry {
    std::string key;
    std::string payload;

    bool operator==(const LayoutPayloadEntry&) const = default;
};

Status ReadValue(JsonReader& reader, CreateIconEntryInput& out);
Status ReadValue(JsonReader& reader, UpdateIconEntryInput& out);
Status ReadValue(JsonReader& reader, IconMutationTarget& out);
Status ReadValue(JsonReader& reader, LayoutPayloadEntry& out);

// ---- results (written only) ----

struct IconListItem {
    std::string id;
    std::string name;
    std::string path;
    std::string targetPath;
    std::string launchArguments;
    std::string workingDirectory;
    std::string customIconPath;
    std::string iconBase64;
    std::string iconSource;
    std::string iconColor;
    std::string iconText;
    std::string itemType;
    std::string origin;

    bool operator==(const IconListItem&) const = default;
};

// The manager's list also shows hidden icons, so each item says whether it is hidden.
struct IconManagerItem : IconListItem {
    bool hidden = false;

    bool operator==(const IconManagerItem&) const = default;
};

enum class InvalidIconReason : std::uint8_t { kEntryMissing, kTargetUnresolved, kTargetMissing };

struct InvalidIconEntry {
    std::string id;
    std::string name;
    std::string path;
    std::string targetPath;
    InvalidIconReason reason = InvalidIconReason::kEntryMissing;

    bool operator==(const InvalidIconEntry&) const = default;
};

enum class ImportItemType : std::uint8_t { kShortcut, kExecutable, kUwp };

// Where the scan of installed applications found an entry; written as its Chinese label.
enum class ImportSourceLabel : std::uint8_t {
    kStartMenu,        // 开始菜单
    kCommonStartMenu,  // 公共开始菜单
    kDesktop,          // 桌面
    kCommonDesktop,    // 公共桌面
    kQuickLaunch,      // 快速启动
    kRegistry,         // 注册表
    kStoreApp,         // 商店应用
};

enum class ImportStatus : std::uint8_t { kNew, kPossibleDuplicate, kExactDuplicate };

std::string_view ImportSourceLabelText(ImportSourceLabel label);

struct ImportCandidate {
    std::string sourcePath;
    std::string displayName;
    std::string targetPath;
    ImportItemType itemType = ImportItemType::kShortcut;
    ImportSourceLabel sourceLabel = ImportSourceLabel::kStartMenu;
    ImportStatus status = ImportStatus::kNew;
    bool systemTool = false;
    // Per source label text, how many scanned entries were merged into this one; left out
    // when empty.
    std::map<std::string, std::uint64_t> mergedSources;

    bool operator==(const ImportCandidate&) const = default;
};

struct ImportStats {
    std::uint64_t importedCount = 0;
    std::uint64_t duplicateCount = 0;
    std::uint64_t invalidCount = 0;

    bool operator==(const ImportStats&) const = default;
};

struct NewFileResult {
    std::string name;
    std::string path;

    bool operator==(const NewFileResult&) const = default;
};

// One key of a batched read; `payload` is written null when nothing is stored.
struct LayoutPayloadValue {
    std::string key;
    std::optional<std::string> payload;

    bool operator==(const LayoutPayloadValue&) const = default;
};

struct WebsiteIconResult {
    std::string url;
    std::string title;
    std::string iconBase64;
    std::vector<std::string> icons;

    bool operator==(const WebsiteIconResult&) const = default;
};

struct IconCategoryEntry {
    std::string name;
    std::string category;

    bool operator==(const IconCategoryEntry&) const = default;
};

struct BuiltinIconCategories {
    std::vector<IconCategoryEntry> entries;

    bool operator==(const BuiltinIconCategories&) const = default;
};

enum class NativeFileDragEventType : std::uint8_t { kEnter, kDrop, kLeave };

struct NativeFileDragItem {
    std::string path;
    std::optional<std::string> displayName;  // left out when absent

    bool operator==(const NativeFileDragItem&) const = default;
};

struct NativeFileDragPayload {
    NativeFileDragEventType eventType = NativeFileDragEventType::kEnter;
    std::vector<NativeFileDragItem> items;
    std::vector<std::string> paths;

    bool operator==(const NativeFileDragPayload&) const = default;
};

void WriteValue(JsonWriter& writer, const IconListItem& value);
void WriteValue(JsonWriter& writer, const IconManagerItem& value);
void WriteValue(JsonWriter& writer, InvalidIconReason value);
void WriteValue(JsonWriter& writer, const InvalidIconEntry& value);
void WriteValue(JsonWriter& writer, ImportItemType value);
void WriteValue(JsonWriter& writer, ImportSourceLabel value);
void WriteValue(JsonWriter& writer, ImportStatus value);
void WriteValue(JsonWriter& writer, const ImportCandidate& value);
void WriteValue(JsonWriter& writer, const ImportStats& value);
void WriteValue(JsonWriter& writer, const NewFileResult& value);
void WriteValue(JsonWriter& writer, const LayoutPayloadValue& value);
void WriteValue(JsonWriter& writer, const WebsiteIconResult& value);
void WriteValue(JsonWriter& writer, const IconCategoryEntry& value);
void WriteValue(JsonWriter& writer, const BuiltinIconCategories& value);
void WriteValue(JsonWriter& writer, NativeFileDragEventType value);
void WriteValue(JsonWriter& writer, const NativeFileDragItem& value);
void WriteValue(JsonWriter& writer, const NativeFileDragPayload& value);

}  // namespace pinnacove::records
