// The installed-application scan: sources, merge records, library marks and system tools.
#include "shell_integration/app_scan/installed_apps.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "fake_system.h"
#include "support/test_app.h"

namespace pinnacove::app_scan {
namespace {

using records::ImportCandidate;
using records::ImportStatus;
using records::SnapshotIconItem;
using testing::FakeScanSystem;
using testing::Touch;
namespace fs = std::filesystem;

// Runs the application scan and its two classifying functions over a fake system, so that folders,
// registry, Store items and shortcut targets are what each test sets. The table tests call
// IsSystemTool and IsSystemFolderPath directly. The fixture tests create files in a temporary
// folder that stands in for the known folders, then scan it and look at the candidates. Because
// the fake lists folders in name order, the tests can tell which of several equal items is kept
// and in what order the results come.
TEST(SystemTools, TargetsAndSourcesAsTheRulesRead) {
    FakeScanSystem system;
    // The spaces and the closing backslash must be trimmed before the comparison. The match then
    // ends at a folder boundary: "C:\Windows" itself and what lies below it count, "C:\Windowsx"
    // does not.
    system.environment = {{"SystemRoot", " C:\\Windows\\ "}};
    // Most rows vary one side and keep the other neutral. "D:\Links\a.lnk" matches no rule, as the
    // row with the empty target shows, so those results come from the target; "D:\a.exe" does the
    // same for rows about the source.
    const struct {
        std::string_view source;
        std::string_view target;
        bool tool;
    } cases[] = {
        {"D:\\Links\\a.lnk", "C:\\Windows\\notepad.exe", true},
        {"D:\\Links\\a.lnk", "C:\\WINDOWS\\system32\\mmc.exe", true},
        {"D:\\Links\\a.lnk", "C:\\Windows", true},
        {"D:\\Links\\a.lnk", "C:\\WindowsApps2\\app.exe", false},
        {"D:\\Links\\a.lnk", "C:\\Windowsx\\app.exe", false},
        {"D:\\Links\\a.lnk", "D:\\Sync\\SyncHelper.exe", true},
        {"D:\\Links\\a.lnk", "D:\\Office\\MsoTool.exe", true},
        {"D:\\Links\\a.lnk", "D:\\Updater\\UpdateService.exe", true},
        {"D:\\Links\\a.lnk", "D:\\x\\remotehost.exe", true},
        {"D:\\Links\\a.lnk", "D:\\x\\netdiag.exe", true},
        {"D:\\Links\\a.lnk", "D:\\x\\WebServer.exe", true},
        {"D:\\Links\\a.lnk", "D:\\x\\mso.exe", true},
        {"D:\\Links\\a.lnk", "D:\\x\\ms.exe", false},
        {"D:\\Links\\a.lnk", "D:\\x\\compmgmt.MSC", true},
        {"D:\\Links\\a.lnk", "D:\\x\\Editor.exe", false},
        {"D:\\Links\\a.lnk", "D:\\Windows Kits\\10\\tool.exe", true},
        {"D:\\Links\\a.lnk", "", false},
        // Addresses and shell items count only through their source.
        {"D:\\Links\\a.url", "https://example.com/helper", false},
        {"D:\\Links\\a.url", "http://host/service", false},
        {"D:\\Links\\a.lnk", "shell:AppsFolder\\Pkg!Host", false},
        {"C:\\Users\\Me\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\Site.url", "https://x", true},
        {"C:\\ProgramData\\Start Menu\\Programs\\系统工具\\a.lnk", "D:\\a.exe", true},
        {"C:\\ProgramData\\Start Menu\\Programs\\Windows PowerShell.lnk", "D:\\a.exe", true},
        {"C:\\ProgramData\\Start Menu\\Programs\\Startup\\a.lnk", "D:\\a.exe", true},
        {"C:\\ProgramData\\Start Menu\\Programs\\Startups\\a.lnk", "D:\\a.exe", false},
        {"C:\\ProgramData\\Start Menu\\Programs\\Windows 附件\\画图.lnk", "D:\\a.exe", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSystemTool(system, c.source, c.target), c.tool) << c.source << " -> " << c.target;
    // Without SystemRoot there is no fallback to a fixed Windows folder, so the Notepad path that
    // counted above no longer does.
    system.environment.clear();
    EXPECT_FALSE(IsSystemTool(system, "D:\\a.lnk", "C:\\Windows\\notepad.exe"));
}

// Each component is trimmed and cut at its dot, then compared as a whole: "Maintenance.old" is
// read as "Maintenance" and matches, "MaintenanceX" does not. Both slash directions separate
// components, and the last one counts too, as "Windows Defender.lnk" shows.
TEST(SystemTools, FolderNamesByComponentStem) {
    const struct {
        std::string_view path;
        bool system;
    } cases[] = {
        {"C:\\Tools\\Administrative Tools\\x.lnk", true},
        {"C:/tools/管理工具/x.lnk", true},
        {"C:\\Tools\\ Maintenance \\x", true},
        {"C:\\Tools\\Maintenance.old\\x", true},
        {"C:\\Tools\\MaintenanceX\\x", false},
        {"C:\\Program Files\\WindowsApps\\x", true},
        {"C:\\Tools\\windows 轻松使用", true},
        {"C:\\Tools\\Windows Defender.lnk", true},
        {"C:\\Tools\\Windows", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSystemFolderPath(c.path), c.system) << c.path;
}

// Every test starts with five known folders that exist and are empty; the names given in SetUp are
// the ones that In and Link take.
class InstalledApps : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [folder, name] : {std::pair{KnownFolder::kPrograms, "Start"},
                                           {KnownFolder::kCommonPrograms, "CommonStart"},
                                           {KnownFolder::kDesktop, "Desktop"},
                                           {KnownFolder::kPublicDesktop, "PublicDesktop"},
                                           {KnownFolder::kQuickLaunch, "Quick Launch"}}) {
            fs::create_directories(m_dir.path() / name);
            m_system.knownFolders[folder] = PathToUtf8(m_dir.path() / name);
        }
    }
    fs::path In(std::string_view folder) const { return m_dir.path() / folder; }
    // Creates an empty file for the listing to find and records its target under the same path
    // text, since the fake looks targets up by exact text. The name must end in ".lnk" or the fake
    // gives no target; the target itself need not exist.
    std::string Link(std::string_view folder, std::string_view name, const std::string& target) {
        const fs::path path = In(folder) / name;
        Touch(path);
        m_system.shortcutTargets[PathToUtf8(path)] = target;
        return PathToUtf8(path);
    }
    std::vector<ImportCandidate> Scan(std::vector<SnapshotIconItem> library = {}) {
        return ScanInstalledApps(m_system, [&] { return Result<std::vector<SnapshotIconItem>>(library); });
    }
    // Gives null when the name is absent; otherwise the pointer lasts as long as the list passed
    // in.
    const ImportCandidate* Named(const std::vector<ImportCandidate>& list, std::string_view name) {
        for (const ImportCandidate& candidate : list) {
            if (candidate.displayName == name) return &candidate;
        }
        return nullptr;
    }

    pinnacove::testing::TempDir m_dir;
    FakeScanSystem m_system;
};

TEST_F(InstalledApps, NothingToFindGivesAnEmptyList) {
    // A separate system is used because the fixture's own already has known folders.
    FakeScanSystem empty;
    EXPECT_TRUE(ScanInstalledApps(empty, [] {
                    return Result<std::vector<SnapshotIconItem>>(std::vector<SnapshotIconItem>{});
                }).empty());
}

TEST_F(InstalledApps, MergesAcrossSourcesAndCountsWhatWasMergedAway) {
    const std::string editor = "D:\\Apps\\Editor.exe";
    Link("Desktop", "Editor.lnk", editor);
    Link("Start", "Editor.lnk", editor);
    // This link is listed before "Editor.lnk", since a space sorts ahead of a dot. It is therefore
    // the one kept, and the candidate is called "Editor (2)".
    Link("Start", "Editor (2).lnk", editor);
    const std::string tool = PathToUtf8(In("Tools") / "tool.exe");
    Touch(In("Tools") / "tool.exe");
    Link("Start", "Tool.lnk", tool);
    // Registered under its lower-cased path, which the file test takes on Windows.
    m_system.files.insert(unicode::ToLowerFull(tool));
    m_system.AddAppPath(RegistryRoot::kCurrentUser, std::string(kAppPathsKeys[2].path), "tool.exe",
                        Utf8ToUtf16(unicode::ToLowerFull(tool)));
    testing::WriteUrlShortcut(In("Desktop") / "Site.url", "https://example.com/");
    // Only the letter case of the host differs, which must not keep the two addresses apart.
    testing::WriteUrlShortcut(In("PublicDesktop") / "Site.url", "https://EXAMPLE.com/");
    // Both of these are skipped for their names and must not appear in the list below.
    Touch(In("Start") / "Uninstall Foo.lnk");
    Touch(In("Start") / "setup.exe");
    Touch(In("Quick Launch") / "Shell.exe");

    const std::vector<ImportCandidate> candidates = Scan();
    std::vector<std::string> names;
    for (const ImportCandidate& candidate : candidates) names.push_back(candidate.displayName);
    // The order follows the sources: Start menu, desktop, then Quick Launch. The desktop's editor
    // link adds no entry of its own because its target was already taken.
    EXPECT_EQ(names, (std::vector<std::string>{"Editor (2)", "Tool", "Site", "Shell"}));
    const ImportCandidate& first = candidates[0];
    EXPECT_EQ(first.sourceLabel, ImportSourceLabel::kStartMenu);
    EXPECT_EQ(first.targetPath, editor);
    // Three links share the editor's target. One is kept, and the other two are counted under
    // their own sources, even though one of them comes from the same source as the kept link.
    EXPECT_EQ(first.mergedSources, (std::map<std::string, std::uint64_t>{{"开始菜单", 1}, {"桌面", 1}}));
    EXPECT_EQ(candidates[1].mergedSources, (std::map<std::string, std::uint64_t>{{"注册表", 1}}));
    EXPECT_EQ(candidates[2].sourceLabel, ImportSourceLabel::kDesktop);
    EXPECT_EQ(candidates[2].mergedSources, (std::map<std::string, std::uint64_t>{{"公共桌面", 1}}));
    EXPECT_EQ(candidates[3].sourceLabel, ImportSourceLabel::kQuickLaunch);
    EXPECT_TRUE(candidates[3].systemTool);
    EXPECT_TRUE(candidates[3].mergedSources.empty());
    EXPECT_FALSE(first.systemTool);
    for (const ImportCandidate& candidate : candidates) EXPECT_EQ(candidate.status, ImportStatus::kNew);
}

// A closing backslash is enough to make two targets different. A shortcut without a known target
// is neither dropped nor merged with another, so all three items remain.
TEST_F(InstalledApps, PathsThatDifferOtherwiseDoNotMerge) {
    Link("Start", "Editor.lnk", "D:\\Apps\\Editor.exe");
    Link("Desktop", "Editor.lnk", "D:\\Apps\\Editor.exe\\");
    Touch(In("Start") / "Unresolved.lnk");
    EXPECT_EQ(Scan().size(), 3u);
}

TEST_F(InstalledApps, MarksAgainstTheLibrary) {
    Link("Start", "Editor.lnk", "D:\\Apps\\Editor.exe");
    Link("Start", "Viewer.lnk", "D:\\Apps\\Viewer.exe");
    Link("Start", "Player.lnk", "D:\\Apps\\Player.exe");
    Link("Start", "Other.lnk", "D:\\Apps\\Other.exe");
    SnapshotIconItem byTarget;
    byTarget.name = "Something else";
    // The spaces and the mixed case show that both sides are normalised before they are compared.
    byTarget.targetPath = "  d:\\apps\\EDITOR.exe ";
    // With no target set, the item's path is what has to match.
    SnapshotIconItem byPath;
    byPath.path = "D:\\APPS\\Player.exe";
    // The name matches after trimming and case folding but the target lies elsewhere, so this
    // gives a possible duplicate only.
    SnapshotIconItem byName;
    byName.name = " VIEWER ";
    byName.targetPath = "D:\\Elsewhere\\viewer.exe";
    const std::vector<ImportCandidate> candidates = Scan({byTarget, byPath, byName});
    EXPECT_EQ(Named(candidates, "Editor")->status, ImportStatus::kExactDuplicate);
    EXPECT_EQ(Named(candidates, "Player")->status, ImportStatus::kExactDuplicate);
    EXPECT_EQ(Named(candidates, "Viewer")->status, ImportStatus::kPossibleDuplicate);
    EXPECT_EQ(Named(candidates, "Other")->status, ImportStatus::kNew);

    // A library that cannot be read counts as empty.
    const auto unreadable =
        ScanInstalledApps(m_system, [] { return Result<std::vector<SnapshotIconItem>>(Err("no")); });
    for (const ImportCandidate& candidate : unreadable) EXPECT_EQ(candidate.status, ImportStatus::kNew);
}

TEST_F(InstalledApps, StartMenuLimitStopsLaterFoldersAndRegisteredAppsAreCutFirst) {
    // Starting at 10000 gives all names the same length, so name order is number order. The 2,500
    // files are 500 more than the scan will return.
    for (int i = 0; i < 2500; ++i) Touch(In("Start") / ("app" + std::to_string(10000 + i) + ".exe"));
    Touch(In("Desktop") / "desk.exe");
    m_system.storeItems = {{"Pkg!App", "Store App"}};
    const std::vector<ImportCandidate> candidates = Scan();
    EXPECT_EQ(candidates.size(), 2000u);
    for (const ImportCandidate& candidate : candidates) EXPECT_EQ(candidate.sourceLabel, ImportSourceLabel::kStartMenu);
    // Once the Start menu has filled the limit, the desktop folder is not even listed, so desk.exe
    // cannot push out an earlier item.
    EXPECT_EQ(std::count(m_system.listed.begin(), m_system.listed.end(), PathToUtf8(In("Desktop"))), 0);
    EXPECT_EQ(m_system.storeItemsVisited, 1u);  // still read, then cut
}

}  // namespace
}  // namespace pinnacove::app_scan
