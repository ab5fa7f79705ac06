/*
 * Reads what the page sends to create, change or address icons, and writes the lists, import
 * candidates, website icons and drag events that go back. Constant tables hold the keys and enum
 * texts, and the overloads below hand each type's table to the shared record and enum helpers.
 * Enum members of a record are written through their own overloads, so they appear as texts. Two
 * functions do more: the IconManagerItem writer extends another record's table, and
 * ImportSourceLabelText gives other code the same label text that the JSON carries. Key style
 * differs between records, so take the spelling from the table.
 */
#include "records/icon_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

// The display name and target path must be present, and the other keys may be missing. The three
// path members use PathInField where the others use InField; a new path member belongs in that
// form too. Keys are camelCase here, while the icon list below answers in snake_case, so an
// answered item cannot be sent back unchanged as input.
constexpr std::array kCreateIconEntryFields = {
    InField<&CreateIconEntryInput::displayName>("displayName", kRequired),
    PathInField<&CreateIconEntryInput::targetPath>("targetPath", kRequired),
    InField<&CreateIconEntryInput::origin>("origin", kDefaulted),
    InField<&CreateIconEntryInput::launchArguments>("launchArguments", kDefaulted),
    PathInField<&CreateIconEntryInput::workingDirectory>("workingDirectory", kDefaulted),
    PathInField<&CreateIconEntryInput::customIconPath>("customIconPath", kDefaulted),
    InField<&CreateIconEntryInput::websiteIconBase64>("websiteIconBase64", kDefaulted),
    InField<&CreateIconEntryInput::generatedIconBase64>("generatedIconBase64", kDefaulted),
    InField<&CreateIconEntryInput::iconSource>("iconSource", kDefaulted),
    InField<&CreateIconEntryInput::iconColor>("iconColor", kDefaulted),
    InField<&CreateIconEntryInput::iconText>("iconText", kDefaulted),
};

using Update = UpdateIconEntryInput;
// The type of &Update::displayName names the class that declares the member, which is a base class
// if the member is inherited. The second template argument therefore states the record, so that
// all rows have one type and std::array can deduce it. Apart from "id", the keys and their
// presence match kCreateIconEntryFields; a key added to one table usually has to be added to the
// other.
constexpr std::array kUpdateIconEntryFields = {
    InField<&Update::id, Update>("id", kRequired),
    InField<&Update::displayName, Update>("displayName", kRequired),
    PathInField<&Update::targetPath, Update>("targetPath", kRequired),
    InField<&Update::origin, Update>("origin", kDefaulted),
    InField<&Update::launchArguments, Update>("launchArguments", kDefaulted),
    PathInField<&Update::workingDirectory, Update>("workingDirectory", kDefaulted),
    PathInField<&Update::customIconPath, Update>("customIconPath", kDefaulted),
    InField<&Update::websiteIconBase64, Update>("websiteIconBase64", kDefaulted),
    InField<&Update::generatedIconBase64, Update>("generatedIconBase64", kDefaulted),
    InField<&Update::iconSource, Update>("iconSource", kDefaulted),
    InField<&Update::iconColor, Update>("iconColor", kDefaulted),
    InField<&Update::iconText, Update>("iconText", kDefaulted),
};

// A record with one key, so the page sends {"id": ...} and not a bare id.
constexpr std::array kIconMutationTargetFields = {InField<&IconMutationTarget::id>("id", kRequired)};

// Both keys are required, so an entry cannot mean "no payload" by leaving the payload out. The
// same two keys are used for writing in kLayoutPayloadValueFields, but the types and tables are
// separate; a renamed key must change in both for saved and answered layouts to look alike.
constexpr std::array kLayoutPayloadEntryFields = {
    InField<&LayoutPayloadEntry::key>("key", kRequired),
    InField<&LayoutPayloadEntry::payload>("payload", kRequired),
};

// No row has an Emit condition, so each key is present for every icon. WriteValue for
// IconManagerItem uses this table too: a row added here shows up in both kinds of list.
constexpr std::array kIconListItemFields = {
    OutField<&IconListItem::id>("id"),
    OutField<&IconListItem::name>("name"),
    OutField<&IconListItem::path>("path"),
    OutField<&IconListItem::targetPath>("target_path"),
    OutField<&IconListItem::launchArguments>("launch_arguments"),
    OutField<&IconListItem::workingDirectory>("working_directory"),
    OutField<&IconListItem::customIconPath>("custom_icon_path"),
    OutField<&IconListItem::iconBase64>("icon_base64"),
    OutField<&IconListItem::iconSource>("icon_source"),
    OutField<&IconListItem::iconColor>("icon_color"),
    OutField<&IconListItem::iconText>("icon_text"),
    OutField<&IconListItem::itemType>("item_type"),
    OutField<&IconListItem::origin>("origin"),
};

// The texts are what the page compares, so they must not change with the enumerator names. A new
// reason needs a row here, as its text comes from nowhere else.
constexpr std::array kInvalidIconReasons = {
    EnumText<InvalidIconReason>{"entry_missing", InvalidIconReason::kEntryMissing},
    EnumText<InvalidIconReason>{"target_unresolved", InvalidIconReason::kTargetUnresolved},
    EnumText<InvalidIconReason>{"target_missing", InvalidIconReason::kTargetMissing},
};

// The reason is written through the InvalidIconReason overload, for example "reason":
// "target_missing".
constexpr std::array kInvalidIconEntryFields = {
    OutField<&InvalidIconEntry::id>("id"),         OutField<&InvalidIconEntry::name>("name"),
    OutField<&InvalidIconEntry::path>("path"),     OutField<&InvalidIconEntry::targetPath>("target_path"),
    OutField<&InvalidIconEntry::reason>("reason"),
};

constexpr std::array kImportItemTypes = {
    EnumText<ImportItemType>{"shortcut", ImportItemType::kShortcut},
    EnumText<ImportItemType>{"executable", ImportItemType::kExecutable},
    EnumText<ImportItemType>{"uwp", ImportItemType::kUwp},
};

// These texts go into the JSON as they stand, so a change of wording changes the data and not just
// a display. They are narrow literals and JSON text is UTF-8, so the build must keep the source
// and execution character sets at UTF-8.
constexpr std::array kImportSourceLabels = {
    EnumText<ImportSourceLabel>{"开始菜单", ImportSourceLabel::kStartMenu},
    EnumText<ImportSourceLabel>{"公共开始菜单", ImportSourceLabel::kCommonStartMenu},
    EnumText<ImportSourceLabel>{"桌面", ImportSourceLabel::kDesktop},
    EnumText<ImportSourceLabel>{"公共桌面", ImportSourceLabel::kCommonDesktop},
    EnumText<ImportSourceLabel>{"快速启动", ImportSourceLabel::kQuickLaunch},
    EnumText<ImportSourceLabel>{"注册表", ImportSourceLabel::kRegistry},
    EnumText<ImportSourceLabel>{"商店应用", ImportSourceLabel::kStoreApp},
};

// Written in snake_case although the keys of the candidate that holds the status are camelCase.
constexpr std::array kImportStatuses = {
    EnumText<ImportStatus>{"new", ImportStatus::kNew},
    EnumText<ImportStatus>{"possible_duplicate", ImportStatus::kPossibleDuplicate},
    EnumText<ImportStatus>{"exact_duplicate", ImportStatus::kExactDuplicate},
};

// The type, source and status go through their enum overloads, giving for instance "itemType":
// "uwp", "sourceLabel": "商店应用", "status": "new". "mergedSources" is missing, not [], when nothing
// was merged, so a consumer must take its absence as an empty list.
constexpr std::array kImportCandidateFields = {
    OutField<&ImportCandidate::sourcePath>("sourcePath"),
    OutField<&ImportCandidate::displayName>("displayName"),
    OutField<&ImportCandidate::targetPath>("targetPath"),
    OutField<&ImportCandidate::itemType>("itemType"),
    OutField<&ImportCandidate::sourceLabel>("sourceLabel"),
    OutField<&ImportCandidate::status>("status"),
    OutField<&ImportCandidate::systemTool>("systemTool"),
    OutField<&ImportCandidate::mergedSources>("mergedSources", Emit::kUnlessEmpty),
};

// All three counts are written even when 0, so the page can add or show them without checking for
// a key.
constexpr std::array kImportStatsFields = {
    OutField<&ImportStats::importedCount>("imported_count"),
    OutField<&ImportStats::duplicateCount>("duplicate_count"),
    OutField<&ImportStats::invalidCount>("invalid_count"),
};

constexpr std::array kNewFileResultFields = {
    OutField<&NewFileResult::name>("name"),
    OutField<&NewFileResult::path>("path"),
};

constexpr std::array kLayoutPayloadValueFields = {
    OutField<&LayoutPayloadValue::key>("key"),
    OutField<&LayoutPayloadValue::payload>("payload"),
};

// Mixes the one-word keys with the snake_case "icon_base64"; the create and update inputs spell
// their icon data keys in camelCase.
constexpr std::array kWebsiteIconResultFields = {
    OutField<&WebsiteIconResult::url>("url"),
    OutField<&WebsiteIconResult::title>("title"),
    OutField<&WebsiteIconResult::iconBase64>("icon_base64"),
    OutField<&WebsiteIconResult::icons>("icons"),
};

constexpr std::array kIconCategoryEntryFields = {
    OutField<&IconCategoryEntry::name>("name"),
    OutField<&IconCategoryEntry::category>("category"),
};

// The single row wraps the entries in an object, {"entries": ...}, so other keys could join later
// without changing the outer shape.
constexpr std::array kBuiltinIconCategoriesFields = {OutField<&BuiltinIconCategories::entries>("entries")};

// These rows give the value of "eventType" in a drag payload.
constexpr std::array kDragEventTypes = {
    EnumText<NativeFileDragEventType>{"enter", NativeFileDragEventType::kEnter},
    EnumText<NativeFileDragEventType>{"drop", NativeFileDragEventType::kDrop},
    EnumText<NativeFileDragEventType>{"leave", NativeFileDragEventType::kLeave},
};

// An unset display name leaves its key out instead of writing null, so an item may consist of a
// path alone.
constexpr std::array kNativeFileDragItemFields = {
    OutField<&NativeFileDragItem::path>("path"),
    OutField<&NativeFileDragItem::displayName>("displayName", Emit::kUnlessAbsent),
};

// Both lists are written for each event type, "leave" included. The table does not tie "items" to
// "paths", so the code that fills the payload must keep them in agreement.
constexpr std::array kNativeFileDragPayloadFields = {
    OutField<&NativeFileDragPayload::eventType>("eventType"),
    OutField<&NativeFileDragPayload::items>("items"),
    OutField<&NativeFileDragPayload::paths>("paths"),
};

}  // namespace

// The quoted name is passed along as text and is not derived from the type, so it has to be
// changed by hand if the struct is renamed.
Status ReadValue(JsonReader& reader, CreateIconEntryInput& out) {
    return ReadRecord(reader, out, "CreateIconEntryInput", kCreateIconEntryFields);
}
Status ReadValue(JsonReader& reader, UpdateIconEntryInput& out) {
    return ReadRecord(reader, out, "UpdateIconEntryInput", kUpdateIconEntryFields);
}
Status ReadValue(JsonReader& reader, IconMutationTarget& out) {
    return ReadRecord(reader, out, "IconMutationTarget", kIconMutationTargetFields);
}
Status ReadValue(JsonReader& reader, LayoutPayloadEntry& out) {
    return ReadRecord(reader, out, "LayoutPayloadEntry", kLayoutPayloadEntryFields);
}

// The result views a string literal of kImportSourceLabels, so it stays valid after the call. The
// JSON writer for the label calls this function as well, which keeps both texts the same.
std::string_view ImportSourceLabelText(ImportSourceLabel label) {
    return EnumTextOf(label, kImportSourceLabels);
}

void WriteValue(JsonWriter& writer, const IconListItem& value) {
    WriteRecord(writer, value, kIconListItemFields);
}
// Writes one flat object: the IconListItem members first, then "hidden". The object is opened and
// closed by hand because WriteRecord would write a complete object and leave no place for a
// further key.
void WriteValue(JsonWriter& writer, const IconManagerItem& value) {
    writer.BeginObject();
    // The table describes IconListItem, so the value is passed as that type; the cast to a
    // reference makes no copy.
    WriteMembers(writer, static_cast<const IconListItem&>(value), kIconListItemFields);
    // The key must come directly before its value, and both before EndObject. "hidden" is in no
    // table, so a rename happens here.
    writer.Key("hidden");
    writer.Bool(value.hidden);
    writer.EndObject();
}
void WriteValue(JsonWriter& writer, InvalidIconReason value) {
    writer.String(EnumTextOf(value, kInvalidIconReasons));
}
void WriteValue(JsonWriter& writer, const InvalidIconEntry& value) {
    WriteRecord(writer, value, kInvalidIconEntryFields);
}
void WriteValue(JsonWriter& writer, ImportItemType value) {
    writer.String(EnumTextOf(value, kImportItemTypes));
}
void WriteValue(JsonWriter& writer, ImportSourceLabel value) {
    writer.String(ImportSourceLabelText(value));
}
void WriteValue(JsonWriter& writer, ImportStatus value) {
    writer.String(EnumTextOf(value, kImportStatuses));
}
// Needs the three enum overloads above for its members; without one of them the matching row would
// have no way to write its value.
void WriteValue(JsonWriter& writer, const ImportCandidate& value) {
    WriteRecord(writer, value, kImportCandidateFields);
}
void WriteValue(JsonWriter& writer, const ImportStats& value) {
    WriteRecord(writer, value, kImportStatsFields);
}
void WriteValue(JsonWriter& writer, const NewFileResult& value) {
    WriteRecord(writer, value, kNewFileResultFields);
}
void WriteValue(JsonWriter& writer, const LayoutPayloadValue& value) {
    WriteRecord(writer, value, kLayoutPayloadValueFields);
}
void WriteValue(JsonWriter& writer, const WebsiteIconResult& value) {
    WriteRecord(writer, value, kWebsiteIconResultFields);
}
void WriteValue(JsonWriter& writer, const IconCategoryEntry& value) {
    WriteRecord(writer, value, kIconCategoryEntryFields);
}
// Each entry is written with kIconCategoryEntryFields, through the overload above.
void WriteValue(JsonWriter& writer, const BuiltinIconCategories& value) {
    WriteRecord(writer, value, kBuiltinIconCategoriesFields);
}
void WriteValue(JsonWriter& writer, NativeFileDragEventType value) {
    writer.String(EnumTextOf(value, kDragEventTypes));
}
void WriteValue(JsonWriter& writer, const NativeFileDragItem& value) {
    WriteRecord(writer, value, kNativeFileDragItemFields);
}
// The items go through the NativeFileDragItem overload, so one payload can hold items with and
// without "displayName".
void WriteValue(JsonWriter& writer, const NativeFileDragPayload& value) {
    WriteRecord(writer, value, kNativeFileDragPayloadFields);
}

}  // namespace pinnacove::records
