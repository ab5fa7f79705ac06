// The application finds over temporary trees and a fake registry, environment and Store.
#include "shell_integration/app_scan/app_finds.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "fake_system.h"
#include "support/test_app.h"

namespace pinnacove::app_scan {
namespace {

using testing::FakeScanSystem;
using testing::Touch;
namespace fs = std::filesystem;

constexpr std::string_view kMachineKey = kAppPathsKeys[0].path;
constexpr std::string_view kWowKey = kAppPathsKeys[1].path;

std::vector<std::string> Names(const std::vector<ScannedApp>& apps) {
    std::vector<std::string> names;
    for (const ScannedApp& app : apps) names.push_back(app.display_name);
    return names;
}

ScannedApp Find(std::string name, std::string key, ImportSourceLabel label, std::uint8_t rank) {
    ScannedApp app;
    app.display_name = std::move(name);
    app.source_path = key;
    app.target_path = key;
    app.match_key = std::move(key);
    app.source_label = label;
    app.source_rank = rank;
    return app;
}

TEST(AppFinds, SkippedNames) {
    const struct {
        std::string_view name;
        bool skipped;
    } cases[] = {
        {"Uninstall Foo", true},
        {"Foo Help", true},
        {"Readme", true},
        {"Installer Cleanup", true},
        {"setup", true},
        {"HelpDesk", true},
        {"Reinstaller", true},
        {"  ", true},
        {"", true},
        {"卸载程序", true},
        {"Foo 帮助文档", true},
        {"REPAIR tool", true},
        {"Notepad", false},
        {"Visual Studio Code", false},
        {"帮助", false},
        {"Paint", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSkippedAppName(c.name), c.skipped) << c.name;
}

TEST(AppFinds, EnvironmentExpansionLeftToRight) {
    FakeScanSystem system;
    system.environment = {{"ProgramFiles", "C:\\Program Files"}, {"Y", "why"}};
    const struct {
        std::string_view text;
        std::string_view expanded;
    } cases[] = {
        {"%ProgramFiles%\\App\\app.exe", "C:\\Program Files\\App\\app.exe"},
        {"100%%", "100%"},
        {"%%ProgramFiles%%", "%ProgramFiles%"},
        {"%Unset%\\app.exe", "%Unset%\\app.exe"},
        {"%Unset%Y%", "%Unset%Y%"},  // the unset name's closing "%" is not reused
        {"a%Y%b%Y", "awhyb%Y"},      // an unclosed "%" is copied with the rest
        {"no references", "no references"},
        {"%", "%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentReferences(system, c.text), c.expanded) << c.text;
}

TEST(AppFinds, RegistryTextTypesAndTrailingNuls) {
    using namespace std::string_literals;
    EXPECT_EQ(RegistryText({kRegSz, u"C:\\a.exe\0\0"s}), "C:\\a.exe");
    EXPECT_EQ(RegistryText({kRegExpandSz, u"%A%\\a.exe"s}), "%A%\\a.exe");
    EXPECT_EQ(RegistryText({kRegMultiSz, u"one\0two\0\0"s}), "one\0two"s);
    EXPECT_EQ(RegistryText({4, u""s}), std::nullopt);   // REG_DWORD
    EXPECT_EQ(RegistryText({3, u"x"s}), std::nullopt);  // REG_BINARY
}

TEST(AppFinds, AppPathsDisplayNames) {
    const struct {
        std::string_view subkey;
        std::string_view name;
    } cases[] = {
        {"editor.exe", "editor"}, {"EDITOR.EXE", "EDITOR.EXE"}, {" tool.exe ", "tool"}, {"app..exe", "app"},
        {"x.exe.", "x.exe"},      {"name. .exe", "name"},       {".exe", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AppPathsDisplayName(c.subkey), c.name) << c.subkey;
}

TEST(AppFinds, AppPathsKeysInOrderWithExpansionQuotesAndFileTest) {
    pinnacove::testing::TempDir dir;
    const std::string programFiles = PathToUtf8(dir.path() / "Program Files");
    Touch(dir.path() / "Program Files" / "Editor" / "editor.exe");
    Touch(dir.path() / "Program Files" / "notes.txt");
    fs::create_directories(dir.path() / "Program Files" / "folder.exe");
    FakeScanSystem system;
    system.environment = {{"ProgramFiles", programFiles}};
    const std::string editor = programFiles + "/Editor/editor.exe";
    const std::string machine(kMachineKey);
    const std::string wow(kWowKey);
    system.AddAppPath(RegistryRoot::kLocalMachine, machine, "editor.exe", u" \"%ProgramFiles%/Editor/editor.exe\" ");
    system.AddAppPath(RegistryRoot::kLocalMachine, machine, "missing.exe", u"%NoSuchVariable%/Editor/editor.exe");
    system.AddAppPath(RegistryRoot::kLocalMachine, machine, "notes.exe", u"%ProgramFiles%/notes.txt");
    system.AddAppPath(RegistryRoot::kLocalMachine, machine, "folder.exe", u"%ProgramFiles%/folder.exe");
    system.AddAppPath(RegistryRoot::kLocalMachine, machine, "number.exe", u"x", 4);
    system.AddAppPath(RegistryRoot::kLocalMachine, machine, "setup.exe", u"%ProgramFiles%/Editor/editor.exe");
    system.AddAppPath(RegistryRoot::kLocalMachine, wow, "Editor2.exe", u"%ProgramFiles%/Editor/editor.exe\0\0",
                      kRegExpandSz);
    system.AddAppPath(RegistryRoot::kCurrentUser, machine, "EDITOR.EXE", u"\"\"%ProgramFiles%/Editor/editor.exe\"");

    const std::vector<ScannedApp> finds = CollectAppPathsApps(system);
    EXPECT_EQ(Names(finds), (std::vector<std::string>{"editor", "Editor2", "EDITOR.EXE"}));
    const std::vector<std::string> asked = {"0|" + machine, "0|" + wow, "1|" + machine};
    EXPECT_EQ(system.subkeysAsked, asked);
    for (const ScannedApp& app : finds) {
        EXPECT_EQ(app.source_path, editor);
        EXPECT_EQ(app.target_path, editor);
        EXPECT_EQ(app.match_key, unicode::ToLowerFull(editor));
        EXPECT_EQ(app.item_type, ImportItemType::kExecutable);
        EXPECT_EQ(app.source_label, ImportSourceLabel::kRegistry);
        EXPECT_EQ(app.source_rank, 5);
    }
    // The same program under three keys is one registered application.
    EXPECT_EQ(CollectRegisteredApps(system).size(), 1u);
}

TEST(AppFinds, AppPathsStopAt400BeforeEachSubkey) {
    FakeScanSystem system;
    const std::string machine(kMachineKey);
    for (int i = 0; i < 398; ++i) {
        const std::string program = "C:/Apps/app" + std::to_string(i) + ".exe";
        system.files.insert(program);
        system.AddAppPath(RegistryRoot::kLocalMachine, machine, "app" + std::to_string(i) + ".exe",
                          Utf8ToUtf16(program));
    }
    for (int i = 0; i < 5; ++i) {
        const std::string program = "C:/Wow/wow" + std::to_string(i) + ".exe";
        system.files.insert(program);
        system.AddAppPath(RegistryRoot::kLocalMachine, std::string(kWowKey), "wow" + std::to_string(i) + ".exe",
                          Utf8ToUtf16(program));
    }
    system.AddAppPath(RegistryRoot::kCurrentUser, machine, "user.exe", u"C:/Apps/app0.exe");
    EXPECT_EQ(CollectAppPathsApps(system).size(), 400u);
    EXPECT_EQ(system.valuesRead, 400u);
    EXPECT_EQ(system.subkeysAsked.size(), 2u);  // the user's key is never opened
}

TEST(AppFinds, StoreItemsNeedAPackagedIdAndAName) {
    FakeScanSystem system;
    system.storeItems = {
        {"  Contoso.Mail_8wekyb3d8bbwe!App ", " Mail "},
        {"NotPackaged", "Loose"},
        {std::nullopt, "No id"},
        {"Contoso.Blank_1!App", "   "},
        {"Contoso.Help_1!App", "Contoso Help"},
        {"Contoso.Maps_1!App", std::nullopt},
    };
    const std::vector<ScannedApp> finds = CollectStoreApps(system);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].display_name, "Mail");
    EXPECT_EQ(finds[0].source_path, "shell:AppsFolder\\Contoso.Mail_8wekyb3d8bbwe!App");
    EXPECT_EQ(finds[0].target_path, finds[0].source_path);
    EXPECT_EQ(finds[0].match_key, "shell:appsfolder\\contoso.mail_8wekyb3d8bbwe!app");
    EXPECT_EQ(finds[0].item_type, ImportItemType::kUwp);
    EXPECT_EQ(finds[0].source_rank, 6);
}

TEST(AppFinds, StoreStopsAfterThe2000thFind) {
    FakeScanSystem system;
    for (int i = 0; i < 2005; ++i)
        system.storeItems.push_back({"Pkg" + std::to_string(i) + "!App", "App " + std::to_string(i)});
    EXPECT_EQ(CollectStoreApps(system).size(), 2000u);
    EXPECT_EQ(system.storeItemsVisited, 2000u);
}

TEST(AppFinds, MergeKeepsLowerRankInEitherOrderAndFirstOfEqualRanks) {
    using L = ImportSourceLabel;
    for (const bool desktopFirst : {true, false}) {
        std::vector<ScannedApp> finds;
        const ScannedApp desktop = Find("Desk", "c:\\app.exe", L::kDesktop, 2);
        const ScannedApp start = Find("Start", "c:\\app.exe", L::kStartMenu, 0);
        finds.push_back(desktopFirst ? desktop : start);
        finds.push_back(desktopFirst ? start : desktop);
        const MergedApps merged = MergeScannedApps(finds);
        ASSERT_EQ(merged.apps.size(), 1u);
        EXPECT_EQ(merged.apps[0].display_name, "Start");
        ASSERT_EQ(merged.merged.size(), 1u);
        EXPECT_EQ(merged.merged[0], MergeRecord(L::kDesktop, "c:\\app.exe"));
    }
    const MergedApps equal =
        MergeScannedApps({Find("First", "k", L::kStartMenu, 0), Find("Second", "k", L::kStartMenu, 0),
                          Find("Other", "K", L::kStartMenu, 0)});
    EXPECT_EQ(Names(equal.apps), (std::vector<std::string>{"First", "Other"}));  // keys compare byte by byte
    EXPECT_EQ(equal.merged, (std::vector<MergeRecord>{{L::kStartMenu, "k"}}));
}

TEST(AppFinds, SortByRankThenLowerCasedBytesPrefixFirst) {
    using L = ImportSourceLabel;
    std::vector<ScannedApp> apps = {
        Find("zeta", "1", L::kRegistry, 5),   Find("Code Insiders", "2", L::kStartMenu, 0),
        Find("Émile", "3", L::kStartMenu, 0), Find("code", "4", L::kStartMenu, 0),
        Find("Alpha", "5", L::kDesktop, 2),   Find("Zed", "6", L::kStartMenu, 0),
        Find("CODE", "7", L::kStartMenu, 0),
    };
    SortAndCut(apps);
    // "é" (0xC3 0xA9) sorts after every ASCII letter; equal lower-cased names keep their order.
    EXPECT_EQ(Names(apps),
              (std::vector<std::string>{"code", "CODE", "Code Insiders", "Zed", "Émile", "Alpha", "zeta"}));
    std::vector<ScannedApp> many;
    for (int i = 0; i < 2100; ++i) many.push_back(Find("n" + std::to_string(i), std::to_string(i), L::kDesktop, 2));
    EXPECT_EQ(MergeScannedApps(many).apps.size(), 2000u);
}

class FolderFinds : public ::testing::Test {
protected:
    fs::path Root() const { return m_dir.path() / "Start"; }
    std::string Text(const fs::path& path) const { return PathToUtf8(path); }
    std::vector<ScannedApp> Collect(std::uint32_t depth) {
        std::vector<ScannedApp> finds;
        CollectFolderApps(m_system, Root(), depth, ImportSourceLabel::kStartMenu, 0, finds);
        return finds;
    }

    pinnacove::testing::TempDir m_dir;
    FakeScanSystem m_system;
};

TEST_F(FolderFinds, EachKindOfFileAndWhatIsSkipped) {
    const fs::path target = m_dir.path() / "Programs" / "Editor.exe";
    Touch(target);
    fs::create_directories(m_dir.path() / "Folder");
    const fs::path linked = Root() / "  My Editor .lnk";
    const fs::path broken = Root() / "Broken.lnk";
    const fs::path toFolder = Root() / "Folder.lnk";
    const fs::path toNamespace = Root() / "Computer.lnk";
    for (const fs::path& link : {linked, broken, toFolder, toNamespace}) Touch(link);
    m_system.shortcutTargets = {{Text(linked), Text(target)},
                                {Text(toFolder), Text(m_dir.path() / "Folder")},
                                {Text(toNamespace), "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"}};
    testing::WriteUrlShortcut(Root() / "Site.url", "  https://Example.com/Home  ");
    Touch(Root() / "Empty.url", "[InternetShortcut]\r\n");
    Touch(Root() / "Tools" / "MyApp.EXE");
    for (const char* skipped : {"notes.txt", "desktop.ini", "DESKTOP.INI", ".hidden.exe", "noextension",
                                "Uninstall Foo.lnk", "setup.exe", "Foo Help.url"})
        Touch(Root() / skipped);

    const std::vector<ScannedApp> finds = Collect(6);
    ASSERT_EQ(finds.size(), 4u) << ::testing::PrintToString(Names(finds));
    EXPECT_EQ(finds[0].display_name, "My Editor");
    EXPECT_EQ(finds[0].source_path, Text(linked));
    EXPECT_EQ(finds[0].target_path, Text(target));
    EXPECT_EQ(finds[0].match_key, unicode::ToLowerFull(Text(target)));
    EXPECT_EQ(finds[0].item_type, ImportItemType::kShortcut);
    EXPECT_EQ(finds[1].display_name, "Broken");
    EXPECT_EQ(finds[1].target_path, "");
    EXPECT_EQ(finds[1].match_key, unicode::ToLowerFull(Text(broken)));
    EXPECT_EQ(finds[2].display_name, "Site");
    EXPECT_EQ(finds[2].target_path, "https://Example.com/Home");
    EXPECT_EQ(finds[2].match_key, "https://example.com/home");
    EXPECT_EQ(finds[2].item_type, ImportItemType::kShortcut);
    EXPECT_EQ(finds[3].display_name, "MyApp");
    EXPECT_EQ(finds[3].source_path, Text(Root() / "Tools" / "MyApp.EXE"));
    EXPECT_EQ(finds[3].target_path, unicode::ToLowerFull(finds[3].source_path));
    EXPECT_EQ(finds[3].match_key, finds[3].target_path);
    EXPECT_EQ(finds[3].item_type, ImportItemType::kExecutable);
}

TEST_F(FolderFinds, DepthCountsTheFolderItself) {
    Touch(Root() / "top.exe");
    Touch(Root() / "a" / "one.exe");
    Touch(Root() / "a" / "b" / "two.exe");
    EXPECT_TRUE(Collect(0).empty());
    EXPECT_EQ(Names(Collect(1)), (std::vector<std::string>{"top"}));
    EXPECT_EQ(Names(Collect(2)), (std::vector<std::string>{"one", "top"}));
    EXPECT_EQ(Names(Collect(3)), (std::vector<std::string>{"two", "one", "top"}));
}

TEST_F(FolderFinds, FolderLinksAreNeverFollowedFileLinksAreFiles) {
    Touch(m_dir.path() / "Elsewhere" / "far.exe");
    Touch(Root() / "near.exe");
    if (!testing::MakeFolderLink(m_dir.path() / "Elsewhere", Root() / "Linked")) GTEST_SKIP() << "no folder links here";
    // A loop back to the root would be walked forever if links were followed.
    ASSERT_TRUE(testing::MakeFolderLink(Root(), Root() / "Loop"));
    std::error_code error;
    fs::create_symlink(m_dir.path() / "Elsewhere" / "far.exe", Root() / "alias.exe", error);
    ASSERT_FALSE(error);
    EXPECT_EQ(Names(Collect(6)), (std::vector<std::string>{"alias", "near"}));
}

#ifndef _WIN32
TEST_F(FolderFinds, NamesThatAreNotUnicodeAreSkipped) {
    Touch(Root() / "good.exe");
    Touch(Root() / std::string("bad\xff.exe"));
    Touch(Root() / std::string("dir\xfe") / "inner.exe");
    EXPECT_EQ(Names(Collect(3)), (std::vector<std::string>{"inner", "good"}));
}
#endif

TEST_F(FolderFinds, StopsAt2000BeforeEachEntryAndEachFolder) {
    for (int i = 0; i < 1999; ++i) Touch(Root() / ("a" + std::to_string(10000 + i) + ".exe"));
    Touch(Root() / "z" / "one.exe");
    Touch(Root() / "z" / "two.exe");
    Touch(Root() / "zz" / "three.exe");
    const std::vector<ScannedApp> finds = Collect(6);
    EXPECT_EQ(finds.size(), 2000u);
    EXPECT_EQ(finds.back().display_name, "one");
    // The folder after the 2,000th find is not listed.
    EXPECT_EQ(std::count(m_system.listed.begin(), m_system.listed.end(), Text(Root() / "zz")), 0);
}

}  // namespace
}  // namespace pinnacove::app_scan
