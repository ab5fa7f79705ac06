// create_new_file against an in-memory platform: the destination, the numbering, exclusive
// creation, the template search with its %-expansion, and the built-in workbook.
#include "shell_integration/new_file/new_file.h"

#include <gtest/gtest.h>

#ifdef PINNACOVE_HAVE_LIBXML2
#include <libxml/parser.h>
#endif

#include "base/paths.h"
#include "shell_integration/new_file/fake_platform.h"
#include "shell_integration/new_file/zip_reader.h"

namespace pinnacove::new_file {
namespace {

using testing::FakeNewFilePlatform;

// The platform's own separator: "/" natively, "\\" under Wine.
std::string Join(const std::string& folder, const std::string& name) {
    return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(name));
}

TEST(NewFileNames, NumbersThenNew) {
    const NewFileKind& text = *FindNewFileKind("text");
    const NewFileKind& folder = *FindNewFileKind("folder");
    const struct {
        const NewFileKind* kind;
        std::uint64_t number;
        std::string name;
    } cases[] = {
        {&text, 1, "新建文本文档.txt"},
        {&text, 2, "新建文本文档 (2).txt"},
        {&text, 4294967294ULL, "新建文本文档 (4294967294).txt"},
        {&text, 4294967295ULL, "新建文本文档.txt.new"},
        {&folder, 1, "新建文件夹"},
        {&folder, 3, "新建文件夹 (3)"},
        {&folder, 4294967295ULL, "新建文件夹.new"},
    };
    for (const auto& c : cases) EXPECT_EQ(CandidateName(*c.kind, c.number), c.name) << c.number;
}

TEST(NewFileKinds, ExactCaseOnly) {
    EXPECT_NE(FindNewFileKind("powerpoint"), nullptr);
    EXPECT_EQ(FindNewFileKind("Text"), nullptr);
    EXPECT_EQ(FindNewFileKind("text "), nullptr);
    FakeNewFilePlatform platform;
    auto result = CreateNewFile("Text", std::nullopt, platform);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "未知的文件类型：Text");
    EXPECT_TRUE(platform.files.empty());
}

TEST(NewFileDestination, SettingThenDesktopThenProfile) {
    FakeNewFilePlatform platform;
    platform.folders[" /chosen "] = {};
    platform.folders["/chosen"] = {};
    platform.files["/a-file"] = "";
    const struct {
        std::optional<std::string> setting;
        std::string folder;
    } cases[] = {
        {std::nullopt, "/desk"}, {"/chosen", "/chosen"}, {" /chosen ", " /chosen "},  // used unchanged, blanks and all
        {"   ", "/desk"},        {"/missing", "/desk"},  {"/a-file", "/desk"},
    };
    for (const auto& c : cases) {
        auto result = CreateNewFile("folder", c.setting, platform);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->path, Join(c.folder, result->name)) << c.setting.value_or("<unset>");
    }

    platform.desktop.reset();
    auto result = CreateNewFile("text", std::nullopt, platform);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->path, Join(Join("/home/user", "Desktop"), "新建文本文档.txt"));

    // With no folder at all the folder error wins, even over an unknown kind.
    platform.profile.reset();
    auto none = CreateNewFile("Text", std::nullopt, platform);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "无法定位保存目录");
}

TEST(NewFileNumbering, TakesTheNextFreeName) {
    FakeNewFilePlatform platform;
    auto first = CreateNewFile("text", std::nullopt, platform);
    auto second = CreateNewFile("text", std::nullopt, platform);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, "新建文本文档.txt");
    EXPECT_EQ(first->path, Join("/desk", "新建文本文档.txt"));
    EXPECT_EQ(second->name, "新建文本文档 (2).txt");

    // A folder with the text document's name takes that name too.
    platform.folders[Join("/desk", "新建文本文档 (3).txt")] = {};
    auto third = CreateNewFile("text", std::nullopt, platform);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->name, "新建文本文档 (4).txt");
}

TEST(NewFileNumbering, NeverWritesOverANameTakenAfterTheCheck) {
    FakeNewFilePlatform platform;
    platform.raceOnce = true;
    auto result = CreateNewFile("text", std::nullopt, platform);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(platform.files.at(Join("/desk", "新建文本文档.txt")), "someone else's");
    EXPECT_EQ(result->name, "新建文本文档 (2).txt");
    EXPECT_EQ(platform.files.at(result->path), "");
}

TEST(NewFileCreation, FailureNamesTheSystemError) {
    FakeNewFilePlatform platform;
    platform.failCreate = "There is not enough space on the disk. (os error 112)";
    auto result = CreateNewFile("excel", std::nullopt, platform);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "创建文件失败：There is not enough space on the disk. (os error 112)");
}

TEST(NewFileCreation, TemplatesAndFallbacks) {
    FakeNewFilePlatform platform;
    auto word = CreateNewFile("word", std::nullopt, platform);
    auto powerpoint = CreateNewFile("powerpoint", std::nullopt, platform);
    auto excel = CreateNewFile("excel", std::nullopt, platform);
    ASSERT_TRUE(word && powerpoint && excel);
    EXPECT_EQ(word->name, "新建 Microsoft Word 文档.docx");
    EXPECT_EQ(platform.files.at(word->path), "");
    EXPECT_EQ(powerpoint->name, "新建 Microsoft PowerPoint 演示文稿.pptx");
    EXPECT_EQ(platform.files.at(powerpoint->path), "");
    EXPECT_EQ(excel->name, "新建 Microsoft Excel 工作表.xlsx");
    EXPECT_EQ(platform.files.at(excel->path), BuiltInWorkbook());

    platform.files["/templates/winword.docx"] = "docx template";
    platform.registry[".docx\\ShellNew|FileName"] = "%TEMPLATES%/winword.docx";
    platform.environment["TEMPLATES"] = "/templates";
    auto copied = CreateNewFile("word", std::nullopt, platform);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->name, "新建 Microsoft Word 文档 (2).docx");
    EXPECT_EQ(platform.files.at(copied->path), "docx template");
}

TEST(ShellNewTemplate, KeyOrder) {
    FakeNewFilePlatform platform;
    platform.files["/t/progid-sub.xlsx"] = "";
    platform.files["/t/progid.xlsx"] = "";
    platform.registry[".xlsx|"] = "Excel.Sheet.12";
    platform.registry["Excel.Sheet.12\\ShellNew|FileName"] = "/t/progid.xlsx";
    EXPECT_EQ(FindShellNewTemplate("xlsx", platform), "/t/progid.xlsx");
    platform.registry[".xlsx\\Excel.Sheet.12\\ShellNew|FileName"] = "/t/progid-sub.xlsx";
    EXPECT_EQ(FindShellNewTemplate("xlsx", platform), "/t/progid-sub.xlsx");
    // The extension's own ShellNew key comes first, but only when it names an existing file.
    platform.registry[".xlsx\\ShellNew|FileName"] = "/t/missing.xlsx";
    EXPECT_EQ(FindShellNewTemplate("xlsx", platform), "/t/progid-sub.xlsx");
    platform.files["/t/missing.xlsx"] = "";
    EXPECT_EQ(FindShellNewTemplate("xlsx", platform), "/t/missing.xlsx");
    EXPECT_EQ(FindShellNewTemplate("pptx", platform), std::nullopt);
}

TEST(EnvironmentExpansion, Cases) {
    const std::map<std::string, std::string> env = {
        {"A", "alpha"},      {"NEST", "%A%-%B%"},      {"B", "beta"},
        {"SELF", "%SELF%x"}, {"GROW", "%GROW%%GROW%"}, {"EMPTY", ""},
    };
    auto lookup = [&env](const std::string& name) -> std::optional<std::string> {
        const auto found = env.find(name);
        if (found == env.end()) return std::nullopt;
        return found->second;
    };
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"%A%\\file.docx", "alpha\\file.docx"},
        {"%NEST%", "alpha-beta"},
        // An unset name before a set one stops the expansion: neither is expanded.
        {"%UNSET%\\%A%", "%UNSET%\\%A%"},
        {"50% off", "50% off"},
        {"%%A%", "%%A%"},
        {"x%EMPTY%y", "xy"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentReferences(c.in, lookup), c.out) << c.in;

    // A value that names itself ends after the capped rounds instead of looping.
    EXPECT_EQ(ExpandEnvironmentReferences("%SELF%", lookup), "%SELF%" + std::string(kMaxExpansionRounds, 'x'));
    // A value that doubles itself stops at the length cap.
    const std::string grown = ExpandEnvironmentReferences("%GROW%", lookup);
    EXPECT_LE(grown.size(), kMaxExpandedUnits);
    EXPECT_NE(grown.find("%GROW%"), std::string::npos);
}

TEST(BuiltInWorkbook, FiveStoredPartsWithValidCrcs) {
    const std::string& workbook = BuiltInWorkbook();
    EXPECT_EQ(workbook.size(), 2189U);
    const testing::ZipReadResult zip = testing::ReadStoredZip(workbook);
    ASSERT_EQ(zip.error, "");
    const std::pair<std::string, std::size_t> expected[] = {
        {"[Content_Types].xml", 559},      {"_rels/.rels", 297},
        {"xl/workbook.xml", 285},          {"xl/_rels/workbook.xml.rels", 298},
        {"xl/worksheets/sheet1.xml", 158},
    };
    ASSERT_EQ(zip.parts.size(), 5U);
    for (std::size_t i = 0; i < 5; ++i) {
        const testing::ZipPart& part = zip.parts[i];
        EXPECT_EQ(part.name, expected[i].first);
        EXPECT_EQ(part.data.size(), expected[i].second) << part.name;
        EXPECT_EQ(part.dosTime, 0) << part.name;
        EXPECT_EQ(part.dosDate, (0 << 9) | (1 << 5) | 1) << part.name;  // 1980-01-01
        EXPECT_EQ(part.data.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0U);
    }
    EXPECT_NE(zip.parts[0].data.find("PartName=\"/xl/worksheets/sheet1.xml\""), std::string::npos);
    EXPECT_NE(zip.parts[1].data.find("Target=\"xl/workbook.xml\""), std::string::npos);
    EXPECT_NE(zip.parts[2].data.find("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos);
    EXPECT_NE(zip.parts[3].data.find("Target=\"worksheets/sheet1.xml\""), std::string::npos);
    EXPECT_NE(zip.parts[4].data.find("<sheetData/>"), std::string::npos);

#ifdef PINNACOVE_HAVE_LIBXML2
    for (const testing::ZipPart& part : zip.parts) {
        xmlDocPtr doc = xmlReadMemory(part.data.data(), static_cast<int>(part.data.size()), part.name.c_str(), nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        EXPECT_NE(doc, nullptr) << part.name << " is not well-formed XML";
        xmlFreeDoc(doc);
    }
#endif
}

TEST(BuiltInWorkbook, ReaderRefusesADamagedArchive) {
    // The reader itself must catch a wrong CRC, or the test above proves nothing.
    std::string damaged = BuiltInWorkbook();
    damaged[100] = static_cast<char>(damaged[100] ^ 0x20);
    EXPECT_NE(testing::ReadStoredZip(damaged).error, "");
}

}  // namespace
}  // namespace pinnacove::new_file
