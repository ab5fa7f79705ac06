// The launcher catalogue walk over temporary trees, its limits and its summary line.
#include "shell_integration/app_scan/launcher_catalog.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "fake_system.h"
#include "records/json_writer.h"
#include "shell_integration/app_scan/app_finds.h"
#include "support/test_app.h"

namespace pinnacove::app_scan {
namespace {

using records::CatalogFolderConfig;
using records::LauncherCatalog;
using records::LauncherCatalogConfig;
using records::LauncherCatalogEntry;
using testing::FakeScanSystem;
using testing::Touch;
namespace fs = std::filesystem;

std::vector<std::string> Names(const LauncherCatalog& catalog) {
    std::vector<std::string> names;
    for (const LauncherCatalogEntry& entry : catalog.entries) names.push_back(entry.name);
    return names;
}

class Catalog : public ::testing::Test {
protected:
    // "Root/App.EXE" in the system's own separators.
    std::string Dir(std::string_view name) const {
        return PathToUtf8(m_dir.path() / fs::path(std::string(name)).make_preferred());
    }
    LauncherCatalog Walk(std::vector<CatalogFolderConfig> folders, std::vector<std::string> extensions = {"*"},
                         bool includeFolders = true, bool includeRegisteredApps = false) {
        LauncherCatalogConfig config;
        config.folders = std::move(folders);
        config.extensions = std::move(extensions);
        config.includeFolders = includeFolders;
        config.includeRegisteredApps = includeRegisteredApps;
        return GetLauncherCatalog(m_system, config);
    }

    pinnacove::testing::TempDir m_dir;
    FakeScanSystem m_system;
};

TEST(CatalogSettings, ExtensionListAndAllFilesSwitch) {
    LauncherCatalogConfig config;
    config.extensions = {".EXE", " lnk", "..", ".*", "  *  ", "*.", ".ÄPP", "exe"};
    const CatalogWalkSettings settings = MakeCatalogWalkSettings(config);
    EXPECT_EQ(settings.extensions, (std::vector<std::string>{"exe", "lnk", "*.", "äpp", "exe"}));
    EXPECT_TRUE(settings.allFiles);
    config.extensions = {".*"};
    EXPECT_FALSE(MakeCatalogWalkSettings(config).allFiles);
    EXPECT_TRUE(MakeCatalogWalkSettings(config).extensions.empty());
}

// Each file of a walk is held against the list, so its length is bounded: the first 256
// usable extensions count, and one too long to name a file is skipped.
TEST(CatalogSettings, TheExtensionListIsBounded) {
    LauncherCatalogConfig config;
    config.extensions.push_back(std::string(65, 'x'));
    for (int i = 0; i < 100000; ++i) config.extensions.push_back("e" + std::to_string(i));
    config.extensions.push_back("*");
    const CatalogWalkSettings settings = MakeCatalogWalkSettings(config);
    ASSERT_EQ(settings.extensions.size(), kMaxCatalogExtensions);
    EXPECT_EQ(settings.extensions.front(), "e0");
    EXPECT_EQ(settings.extensions.back(), "e255");
    EXPECT_FALSE(settings.allFiles);
    config.extensions = {"." + std::string(63, 'y')};
    EXPECT_EQ(MakeCatalogWalkSettings(config).extensions, std::vector<std::string>{std::string(63, 'y')});
}

TEST(CatalogSettings, RootKeys) {
    EXPECT_EQ(CatalogRootKey("C:\\Users\\Me\\Desktop"), "c:/users/me/desktop");
    EXPECT_EQ(CatalogRootKey("c:/users/me/desktop//"), "c:/users/me/desktop");
    EXPECT_EQ(CatalogRootKey("D:\\ÄPFEL\\"), "d:/äpfel");
    EXPECT_EQ(ParentPathText("C:\\Tools\\app.exe"), "C:\\Tools");
    EXPECT_EQ(ParentPathText("C:\\app.exe"), "C:\\");
    EXPECT_EQ(ParentPathText("/app"), "/");
    EXPECT_EQ(ParentPathText("app.exe"), "");
}

TEST_F(Catalog, EmptyConfiguration) {
    const LauncherCatalog catalog = Walk({});
    EXPECT_TRUE(catalog.roots.empty());
    EXPECT_TRUE(catalog.entries.empty());
    EXPECT_FALSE(catalog.truncated);
}

TEST_F(Catalog, FilesByExtensionFoldersAndShortcutTargets) {
    Touch(m_dir.path() / "Root" / "App.EXE");
    Touch(m_dir.path() / "Root" / "Link.lnk");
    Touch(m_dir.path() / "Root" / "notes.txt");
    Touch(m_dir.path() / "Root" / "README");
    Touch(m_dir.path() / "Root" / "Sub" / "inner.exe");
    m_system.shortcutTargets[Dir("Root/Link.lnk")] = "C:\\Target.exe";
    const std::string root = Dir("Root");

    const LauncherCatalog byExtension = Walk({{"  " + root + "  ", 2, true}}, {".EXE", " lnk", ".."});
    EXPECT_EQ(Names(byExtension), (std::vector<std::string>{"App.EXE", "Link.lnk", "Sub", "inner.exe"}));
    const LauncherCatalogEntry& app = byExtension.entries[0];
    EXPECT_EQ(app.path, Dir("Root/App.EXE"));
    EXPECT_EQ(app.parent, root);
    EXPECT_TRUE(app.isFile);
    EXPECT_FALSE(app.isFolder);
    EXPECT_EQ(app.targetPath, "");
    EXPECT_FALSE(app.registeredApp);
    EXPECT_EQ(byExtension.entries[1].targetPath, "C:\\Target.exe");
    EXPECT_TRUE(byExtension.entries[2].isFolder);
    EXPECT_EQ(byExtension.entries[3].parent, Dir("Root/Sub"));
    ASSERT_EQ(byExtension.roots.size(), 1u);
    EXPECT_EQ(byExtension.roots[0].path, root);
    EXPECT_EQ(byExtension.roots[0].entryCount, 4u);
    EXPECT_TRUE(byExtension.roots[0].exists);

    EXPECT_EQ(Walk({{root, 2, true}}, {"*"}).entries.size(), 6u);
    EXPECT_EQ(Names(Walk({{root, 2, true}}, {".*"})), (std::vector<std::string>{"Sub"}));
    EXPECT_EQ(Names(Walk({{root, 2, true}}, {})), (std::vector<std::string>{"Sub"}));
    EXPECT_EQ(Names(Walk({{root, 2, true}}, {"exe"}, false)), (std::vector<std::string>{"App.EXE", "inner.exe"}));
    EXPECT_EQ(Names(Walk({{root, 1, true}}, {"exe"})), (std::vector<std::string>{"App.EXE", "Sub"}));
}

TEST_F(Catalog, DepthCapsAndReportedDepths) {
    fs::path deep = m_dir.path() / "Deep";
    for (int level = 1; level <= 10; ++level) {
        deep /= "d" + std::to_string(level);
        Touch(deep / "f.exe");
    }
    const LauncherCatalog catalog =
        Walk({{Dir("Deep"), 20, true}, {Dir("Deep/d1"), 0, true}, {Dir("Deep/d1/d2"), 3, true}}, {"exe"}, false);
    ASSERT_EQ(catalog.roots.size(), 3u);
    EXPECT_EQ(catalog.roots[0].maxDepth, 8u);
    EXPECT_EQ(catalog.roots[0].entryCount, 7u);  // the root and seven levels below it
    EXPECT_EQ(catalog.roots[1].maxDepth, 0u);
    EXPECT_EQ(catalog.roots[1].entryCount, 10u);
    EXPECT_EQ(catalog.roots[2].maxDepth, 3u);
    EXPECT_EQ(catalog.roots[2].entryCount, 3u);
}

TEST_F(Catalog, RootsDuplicatesDisabledMissingAndTheSeventeenth) {
    Touch(m_dir.path() / "Desk" / "a.exe");
    const std::string desk = Dir("Desk");
    std::string spelled = desk + "/";
    std::replace(spelled.begin(), spelled.end(), '/', '\\');
    const LauncherCatalog disabledFirst = Walk({{desk, 2, false}, {spelled, 2, true}});
    ASSERT_EQ(disabledFirst.roots.size(), 2u);
    EXPECT_FALSE(disabledFirst.roots[0].duplicate);
    EXPECT_FALSE(disabledFirst.roots[0].enabled);
    EXPECT_TRUE(disabledFirst.roots[1].duplicate);
    EXPECT_EQ(disabledFirst.roots[1].key, disabledFirst.roots[0].key);
    EXPECT_TRUE(disabledFirst.entries.empty());

    std::vector<CatalogFolderConfig> folders(15, CatalogFolderConfig{"   ", 2, true});
    folders.push_back({Dir("Missing"), 2, true});
    folders.push_back({desk, 2, true});  // the 17th: not examined
    const LauncherCatalog capped = Walk(folders);
    ASSERT_EQ(capped.roots.size(), 1u);
    EXPECT_FALSE(capped.roots[0].exists);
    EXPECT_EQ(capped.roots[0].entryCount, 0u);
    EXPECT_TRUE(capped.entries.empty());
}

TEST_F(Catalog, FolderLinksAreNeitherListedNorEntered) {
    Touch(m_dir.path() / "Elsewhere" / "far.exe");
    Touch(m_dir.path() / "Root" / "near.exe");
    if (!testing::MakeFolderLink(m_dir.path() / "Elsewhere", m_dir.path() / "Root" / "Linked"))
        GTEST_SKIP() << "no folder links here";
    ASSERT_TRUE(testing::MakeFolderLink(m_dir.path() / "Root", m_dir.path() / "Root" / "Loop"));
    EXPECT_EQ(Names(Walk({{Dir("Root"), 0, true}})), (std::vector<std::string>{"near.exe"}));
}

#ifndef _WIN32
TEST_F(Catalog, NamesThatAreNotUnicodeAreLeftOutButTheirFoldersWalked) {
    Touch(m_dir.path() / "Root" / std::string("bad\xff.exe"));
    Touch(m_dir.path() / "Root" / std::string("dir\xfe") / "inner.exe");
    EXPECT_EQ(Names(Walk({{Dir("Root"), 2, true}})), (std::vector<std::string>{"inner.exe"}));
}
#endif

TEST_F(Catalog, RegisteredAppsAfterTheWalkWithoutRepeatingPaths) {
    Touch(m_dir.path() / "Root" / "Editor.exe");
    Touch(m_dir.path() / "Root" / "Editor.lnk");
    Touch(m_dir.path() / "Apps" / "Tool.exe");
    const std::string editor = Dir("Root/Editor.exe");
    m_system.shortcutTargets[Dir("Root/Editor.lnk")] = Dir("Apps/Tool.exe");
    const std::string key(kAppPathsKeys[0].path);
    // The same program under another letter case: already an entry of the walk.
    std::string shouted = editor;
    shouted.replace(shouted.size() - std::string_view("Editor.exe").size(), 6, "EDITOR");
    m_system.files.insert(shouted);
    m_system.AddAppPath(RegistryRoot::kLocalMachine, key, "editor.exe", Utf8ToUtf16(shouted));
    m_system.AddAppPath(RegistryRoot::kLocalMachine, key, "tool.exe", Utf8ToUtf16(Dir("Apps/Tool.exe")));
    m_system.storeItems = {{"Contoso.Mail_1!App", "Mail"}};

    const LauncherCatalog catalog = Walk({{Dir("Root"), 2, true}}, {"exe", "lnk"}, true, true);
    EXPECT_EQ(Names(catalog), (std::vector<std::string>{"Editor.exe", "Editor.lnk", "tool", "Mail"}));
    const LauncherCatalogEntry& tool = catalog.entries[2];
    EXPECT_TRUE(tool.registeredApp);
    EXPECT_TRUE(tool.isFile);
    EXPECT_EQ(tool.path, Dir("Apps/Tool.exe"));
    EXPECT_EQ(tool.parent, Dir("Apps"));
    EXPECT_EQ(tool.targetPath, tool.path);
    const LauncherCatalogEntry& mail = catalog.entries[3];
    EXPECT_EQ(mail.path, "shell:AppsFolder\\Contoso.Mail_1!App");
    EXPECT_EQ(mail.parent, "");
    EXPECT_EQ(mail.targetPath, mail.path);
    EXPECT_EQ(catalog.roots[0].entryCount, 2u);  // registered applications belong to no root
}

TEST_F(Catalog, TheEntryCapStopsTheWalkLaterRootsAndRegisteredApps) {
#ifdef _WIN32
    GTEST_SKIP() << "20,000 files take minutes to write under Wine; the cap is the same code natively";
#endif
    for (std::size_t i = 0; i < kMaxCatalogEntries + 5; ++i) Touch(m_dir.path() / "Big" / std::to_string(i));
    Touch(m_dir.path() / "Small" / "a.exe");
    m_system.storeItems = {{"Contoso.Mail_1!App", "Mail"}};
    const LauncherCatalog catalog = Walk({{Dir("Big"), 2, true}, {Dir("Small"), 2, true}}, {"*"}, true, true);
    EXPECT_EQ(catalog.entries.size(), kMaxCatalogEntries);
    EXPECT_TRUE(catalog.truncated);
    ASSERT_EQ(catalog.roots.size(), 2u);
    EXPECT_EQ(catalog.roots[0].entryCount, kMaxCatalogEntries);
    EXPECT_TRUE(catalog.roots[1].exists);
    EXPECT_EQ(catalog.roots[1].entryCount, 0u);
    for (const LauncherCatalogEntry& entry : catalog.entries) ASSERT_FALSE(entry.registeredApp);
}

TEST(CatalogDefaults, FiveRowsResolvedAndExisting) {
    pinnacove::testing::TempDir dir;
    FakeScanSystem system;
    for (const auto& [folder, name] : {std::pair{KnownFolder::kPrograms, "Programs"},
                                       {KnownFolder::kCommonPrograms, "Common"},
                                       {KnownFolder::kDesktop, "Desktop"},
                                       {KnownFolder::kPublicDesktop, "Public"}}) {
        fs::create_directories(dir.path() / name);
        system.knownFolders[folder] = PathToUtf8(dir.path() / name);
    }
    const auto folders = GetDefaultLauncherFolders(system);
    ASSERT_EQ(folders.size(), 4u);  // no Quick Launch
    EXPECT_EQ(folders[0], (records::DefaultLauncherFolder{PathToUtf8(dir.path() / "Programs"), 4}));
    EXPECT_EQ(folders[1].maxDepth, 4u);
    EXPECT_EQ(folders[2], (records::DefaultLauncherFolder{PathToUtf8(dir.path() / "Desktop"), 2}));
    EXPECT_EQ(folders[3].maxDepth, 2u);
    system.knownFolders[KnownFolder::kQuickLaunch] = PathToUtf8(dir.path() / "Missing");
    EXPECT_EQ(GetDefaultLauncherFolders(system).size(), 4u);
    EXPECT_EQ(records::ToCompactJson(folders[0]),
              "{\"path\":" + nlohmann::json(folders[0].path).dump() + ",\"maxDepth\":4}");
}

TEST(CatalogSummary, CountsAndRoots) {
    LauncherCatalog catalog;
    catalog.roots = {{"c:/a", "C:\\a", 2, true, true, false, 12},
                     {"c:/b", "C:\\b", 2, false, true, false, 0},
                     {"c:/c", "C:\\c", 2, true, true, false, 5}};
    catalog.entries = {{"C:\\a\\x.lnk", "x.lnk", "C:\\a", true, false, "C:\\x.exe", false},
                       {"C:\\a\\y.exe", "y.exe", "C:\\a", true, false, "", false},
                       {"shell:AppsFolder\\P!A", "P", "", true, false, "shell:AppsFolder\\P!A", true},
                       {"C:\\r.exe", "r", "C:\\", true, false, "", true}};
    EXPECT_EQ(CatalogSummaryLine(catalog),
              "launcher catalog: collected 4 entries (2 registered apps), 2 shortcut targets resolved, roots: "
              "c:/a=12 c:/b=0 c:/c=5");
    EXPECT_EQ(CatalogSummaryLine({}),
              "launcher catalog: collected 0 entries (0 registered apps), 0 shortcut targets resolved, roots: ");
    EXPECT_EQ(
        records::ToCompactJson(catalog.roots[0]),
        R"({"key":"c:/a","path":"C:\\a","maxDepth":2,"enabled":true,"exists":true,"duplicate":false,"entryCount":12})");
    EXPECT_EQ(
        records::ToCompactJson(catalog.entries[0]),
        R"({"path":"C:\\a\\x.lnk","name":"x.lnk","parent":"C:\\a","isFile":true,"isFolder":false,"targetPath":"C:\\x.exe","registeredApp":false})");
    EXPECT_EQ(records::ToCompactJson(LauncherCatalog{}), R"({"roots":[],"entries":[],"truncated":false})");
}

}  // namespace
}  // namespace pinnacove::app_scan
