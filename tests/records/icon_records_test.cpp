// The icon-library and layout-store inputs the page sends and the results written for it.
#include "records/icon_records.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;
using testing::ValueError;

CreateIconEntryInput Entry(std::string name, std::string target) {
    CreateIconEntryInput entry;
    entry.displayName = std::move(name);
    entry.targetPath = std::move(target);
    return entry;
}

TEST(IconInputs, CreateEntryFormsReadAlike) {
    const CreateIconEntryInput plain = Entry("Name", "C:\\a.exe");
    EXPECT_EQ(testing::MustReadValue<CreateIconEntryInput>({{"displayName", "Name"}, {"targetPath", "C:\\a.exe"}}),
              plain);
    EXPECT_EQ(testing::MustReadValue<CreateIconEntryInput>({"Name", "C:\\a.exe"}), plain);

    // Further elements fill the defaulted fields in table order.
    CreateIconEntryInput full = plain;
    full.origin = "o";
    full.launchArguments = "-x";
    full.workingDirectory = "C:\\";
    full.customIconPath = "c.png";
    full.websiteIconBase64 = "data:w";
    full.generatedIconBase64 = "data:g";
    full.iconSource = "text";
    full.iconColor = "cyan";
    full.iconText = "A";
    EXPECT_EQ(testing::MustReadValue<CreateIconEntryInput>(
                  {"Name", "C:\\a.exe", "o", "-x", "C:\\", "c.png", "data:w", "data:g", "text", "cyan", "A"}),
              full);
    // Nothing is trimmed or checked on reading.
    EXPECT_EQ(testing::MustReadValue<CreateIconEntryInput>({"", " "}), Entry("", " "));
}

TEST(IconInputs, FailuresOfEachInput) {
    const struct {
        const char* what;
        std::string error;
        std::string expected;
    } cases[] = {
        {"no targetPath", ValueError<CreateIconEntryInput>({{"displayName", "a"}}), "missing field `targetPath`"},
        {"neither", ValueError<CreateIconEntryInput>({{"origin", "a"}}), "missing field `displayName`"},
        {"iconColor number",
         ValueError<CreateIconEntryInput>({{"displayName", "a"}, {"targetPath", "b"}, {"iconColor", 3}}),
         "invalid type: integer `3`, expected a string"},
        {"iconText null",
         ValueError<CreateIconEntryInput>({{"displayName", "a"}, {"targetPath", "b"}, {"iconText", nullptr}}),
         "invalid type: unit value, expected a string"},
        {"empty array", ValueError<CreateIconEntryInput>(json::array()),
         "invalid length 0, expected struct CreateIconEntryInput with 11 elements"},
        {"one element", ValueError<CreateIconEntryInput>({"a"}),
         "invalid length 1, expected struct CreateIconEntryInput with 11 elements"},
        {"twelve elements", ValueError<CreateIconEntryInput>(json(std::vector<std::string>(12, "x"))),
         "invalid length 12, expected fewer elements in array"},
        {"string", ValueError<CreateIconEntryInput>("a"),
         "invalid type: string \"a\", expected struct CreateIconEntryInput"},
        {"update two elements", ValueError<UpdateIconEntryInput>({"id", "name"}),
         "invalid length 2, expected struct UpdateIconEntryInput with 12 elements"},
        {"update without id", ValueError<UpdateIconEntryInput>({{"displayName", "a"}, {"targetPath", "b"}}),
         "missing field `id`"},
        {"targets as object", ValueError<std::vector<IconMutationTarget>>({{"id", "a"}}),
         "invalid type: map, expected a sequence"},
        {"target without id", ValueError<std::vector<IconMutationTarget>>(json::array({{{"hidden", true}}})),
         "missing field `id`"},
        {"payload object",
         ValueError<std::vector<LayoutPayloadEntry>>(json::array({{{"key", "k"}, {"payload", json::object()}}})),
         "invalid type: map, expected a string"},
        {"payload null", ValueError<LayoutPayloadEntry>({{"key", "k"}, {"payload", nullptr}}),
         "invalid type: unit value, expected a string"},
        {"three-element entry", ValueError<std::vector<LayoutPayloadEntry>>(json::array({{"k", "v", "x"}})),
         "invalid length 3, expected fewer elements in array"},
        {"entry too short", ValueError<LayoutPayloadEntry>({"k"}),
         "invalid length 1, expected struct LayoutPayloadEntry with 2 elements"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;
}

TEST(IconInputs, UpdateEntryHasItsIdFirst) {
    UpdateIconEntryInput expected;
    static_cast<CreateIconEntryInput&>(expected) = Entry("Name", "T");
    expected.id = "id-1";
    expected.iconText = "Z";
    EXPECT_EQ(testing::MustReadValue<UpdateIconEntryInput>({"id-1", "Name", "T", "", "", "", "", "", "", "", "", "Z"}),
              expected);
    EXPECT_EQ(testing::MustReadValue<UpdateIconEntryInput>(
                  {{"iconText", "Z"}, {"targetPath", "T"}, {"displayName", "Name"}, {"id", "id-1"}}),
              expected);
}

TEST(IconInputs, LayoutEntriesAndTargets) {
    EXPECT_EQ(testing::MustReadValue<std::vector<LayoutPayloadEntry>>(json::array()),
              std::vector<LayoutPayloadEntry>{});
    EXPECT_EQ(testing::MustReadValue<std::vector<LayoutPayloadEntry>>(
                  json::array({{{"key", "a"}, {"payload", "{}"}}, json::array({"b", "[1]"})})),
              (std::vector<LayoutPayloadEntry>{{"a", "{}"}, {"b", "[1]"}}));
    EXPECT_EQ(testing::MustReadValue<IconMutationTarget>({{"id", "x"}, {"hidden", true}}).id, "x");
}

IconListItem SampleItem() {
    return {"id1",    "Name", "C:\\a.lnk", "C:\\a.exe", "-x",    "C:\\", "", "data:image/png;base64,AA==",
            "target", "none", "",          "shortcut",  "import"};
}

TEST(IconResults, IconListItemsWriteAllThirteenKeysInOrder) {
    EXPECT_EQ(
        ToCompactJson(std::vector<IconListItem>{SampleItem()}),
        R"([{"id":"id1","name":"Name","path":"C:\\a.lnk","target_path":"C:\\a.exe","launch_arguments":"-x",)"
        R"("working_directory":"C:\\","custom_icon_path":"","icon_base64":"data:image/png;base64,AA==",)"
        R"("icon_source":"target","icon_color":"none","icon_text":"","item_type":"shortcut","origin":"import"}])");
    IconManagerItem managed;
    static_cast<IconListItem&>(managed) = SampleItem();
    managed.hidden = true;
    const std::string text = ToCompactJson(managed);
    EXPECT_EQ(text.substr(text.size() - 32), R"("origin":"import","hidden":true})");
    EXPECT_EQ(ToCompactJson(std::vector<IconListItem>{}), "[]");
}

TEST(IconResults, SmallResults) {
    const struct {
        std::string written;
        std::string expected;
    } cases[] = {
        {ToCompactJson(InvalidIconEntry{"i", "n", "p", "t", InvalidIconReason::kTargetUnresolved}),
         R"({"id":"i","name":"n","path":"p","target_path":"t","reason":"target_unresolved"})"},
        {ToCompactJson(ImportStats{0, 1, 0}), R"({"imported_count":0,"duplicate_count":1,"invalid_count":0})"},
        {ToCompactJson(NewFileResult{"新建文本文档.txt", "C:\\d\\新建文本文档.txt"}),
         R"({"name":"新建文本文档.txt","path":"C:\\d\\新建文本文档.txt"})"},
        {ToCompactJson(std::vector<LayoutPayloadValue>{{"k", std::nullopt}, {"j", "{\"a\":1}"}}),
         R"([{"key":"k","payload":null},{"key":"j","payload":"{\"a\":1}"}])"},
        {ToCompactJson(WebsiteIconResult{"https://x.org/", "x.org", "", {}}),
         R"({"url":"https://x.org/","title":"x.org","icon_base64":"","icons":[]})"},
        {ToCompactJson(BuiltinIconCategories{{{"微信", "社交"}, {"Code", "开发"}}}),
         R"({"entries":[{"name":"微信","category":"社交"},{"name":"Code","category":"开发"}]})"},
        {ToCompactJson(NativeFileDragPayload{NativeFileDragEventType::kLeave, {}, {}}),
         R"({"eventType":"leave","items":[],"paths":[]})"},
        {ToCompactJson(NativeFileDragPayload{
             NativeFileDragEventType::kDrop, {{"C:\\a", std::nullopt}, {"::{x}", "Desk"}}, {"C:\\a", "::{x}"}}),
         R"({"eventType":"drop","items":[{"path":"C:\\a"},{"path":"::{x}","displayName":"Desk"}],)"
         R"("paths":["C:\\a","::{x}"]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(IconResults, ImportCandidateLeavesOutAnEmptyMergeMap) {
    ImportCandidate candidate{"C:\\s.lnk",
                              "App",
                              "C:\\app.exe",
                              ImportItemType::kShortcut,
                              ImportSourceLabel::kStartMenu,
                              ImportStatus::kPossibleDuplicate,
                              false,
                              {}};
    EXPECT_EQ(ToCompactJson(candidate),
              R"({"sourcePath":"C:\\s.lnk","displayName":"App","targetPath":"C:\\app.exe","itemType":"shortcut",)"
              R"("sourceLabel":"开始菜单","status":"possible_duplicate","systemTool":false})");

    candidate.mergedSources[std::string(ImportSourceLabelText(ImportSourceLabel::kDesktop))] = 1;
    candidate.mergedSources[std::string(ImportSourceLabelText(ImportSourceLabel::kStartMenu))] = 2;
    const std::string text = ToCompactJson(candidate);
    EXPECT_EQ(text.substr(text.find("\"systemTool\"")),
              R"("systemTool":false,"mergedSources":{"开始菜单":2,"桌面":1}})");
}

TEST(IconResults, SourceLabelsSortByTheirBytes) {
    ImportCandidate candidate;
    const ImportSourceLabel labels[] = {ImportSourceLabel::kStartMenu,   ImportSourceLabel::kCommonStartMenu,
                                        ImportSourceLabel::kDesktop,     ImportSourceLabel::kCommonDesktop,
                                        ImportSourceLabel::kQuickLaunch, ImportSourceLabel::kRegistry,
                                        ImportSourceLabel::kStoreApp};
    for (const ImportSourceLabel label : labels) candidate.mergedSources[std::string(ImportSourceLabelText(label))] = 1;
    const std::string text = ToCompactJson(candidate);
    EXPECT_EQ(
        text.substr(text.find("\"mergedSources\"")),
        R"("mergedSources":{"公共开始菜单":1,"公共桌面":1,"商店应用":1,"开始菜单":1,"快速启动":1,"桌面":1,"注册表":1}})");
}

}  // namespace
}  // namespace pinnacove::records
