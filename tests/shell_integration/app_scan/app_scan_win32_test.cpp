// The Win32 seam under Wine, against a fixture written into the prefix's own Start menu,
// desktops, Program Files and HKCU App Paths under a name of this run (removed afterwards):
// shortcuts resolved through the link object, Internet shortcuts, an App Paths value through
// %ProgramFiles% in quotes, skipped names and a system tool; the catalogue and default
// folders through the dispatcher; the bounded registry read; COM left as it was found.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/paths.h"
#include "base/text_encoding.h"
#include "base/unicode.h"
#include "base/win32/handles.h"
#include "library/icon_shell/shortcut_file.h"
#include "shell_integration/app_scan/installed_apps.h"
#include "shell_integration/app_scan/launcher_catalog.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove::app_scan {
namespace {

using records::ImportCandidate;
using records::ImportStatus;
using records::SnapshotIconItem;
namespace fs = std::filesystem;

// Checks the real scan system against files, shortcuts and registry keys that the tests create and
// then look up again. The fixture builds its tree in SetUp and deletes it in TearDown; Ours scans
// the whole machine and keeps the candidates that carry the tag, so programs already installed do
// not disturb the counts. The catalogue test limits its config to the fixture's own start folder
// instead, and the tests without the fixture make and remove their own keys and folders. The tag
// ties this together: a new file or key needs it in its name or in a parent folder to be found and
// cleaned up.
const std::wstring kAppPathsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The process id keeps runs at the same time apart: process 1234 works under "PinnacoveScan1234".
// Tests within one process share the tag, so each has to remove what it made before the next
// begins.
std::string Tag() {
    return "PinnacoveScan" + std::to_string(GetCurrentProcessId());
}

fs::path Folder(KnownFolder folder) {
    const auto path = SystemScanSystem().KnownFolderPath(folder);
    return path ? PathFromUtf8(*path) : fs::path();
}

// Binary mode keeps the line ends as written, which the search for "\n" in the log relies on. A
// file that cannot be opened gives an empty string, so a missing log shows up as a failed search.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& content = "MZ") {
    // An ofstream does not create folders and would fail here without a word.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// RegCreateKeyExW makes missing parent keys too and opens a key that already exists, so callers
// may set values in any order.
bool SetDefaultValue(const std::wstring& key, DWORD type, const std::wstring& data) {
    win32::UniqueHKey opened;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, opened.Out(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The null name selects the key's default value. The byte count covers the characters of data
    // alone, without a closing null, so 9 units are stored as 18 bytes and a terminator is present
    // only if the caller put it into data.
    return RegSetValueExW(opened.Get(), nullptr, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

class AppScanWin32 : public ::testing::Test {
protected:
    // Lays out eight items: two links to the editor, two files for one address, a link to Notepad,
    // an App Paths value and two items that the scan must skip by name. A failed ASSERT ends the
    // set-up early, but TearDown still runs and has to cope with a partial tree.
    void SetUp() override {
        m_start = Folder(KnownFolder::kPrograms) / Utf8ToWide(m_tag);
        m_desktop = Folder(KnownFolder::kDesktop);
        m_public = Folder(KnownFolder::kPublicDesktop);
        ASSERT_FALSE(m_start.empty());
        ASSERT_FALSE(m_desktop.empty());
        ASSERT_FALSE(m_public.empty());
        // Built from the same variable that the registered value names below, so the expanded
        // value and this path agree.
        m_programs = fs::path(Utf8ToWide(*SystemScanSystem().Environment("ProgramFiles"))) / Utf8ToWide(m_tag);
        // The targets lie outside the scanned folders, so Editor.exe is reached through its
        // shortcuts and not as a candidate of its own.
        m_targets = fs::temp_directory_path() / Utf8ToWide(m_tag);
        m_editor = PathToUtf8(m_targets / "Editor.exe");
        WriteFile(m_targets / "Editor.exe");
        WriteFile(m_programs / "tool.exe");
        fs::create_directories(m_start);
        auto& links = icons::SystemShortcutLinks();
        ASSERT_TRUE(icons::CreateShortcutFile(links, PathToUtf8(m_start / Utf8ToWide(m_tag + " Editor.lnk")), m_editor,
                                              "", ""));
        ASSERT_TRUE(icons::CreateShortcutFile(links, PathToUtf8(m_desktop / Utf8ToWide(m_tag + " Editor.lnk")),
                                              m_editor, "", ""));
        // The name lacks the tag but the path holds it, so Ours would report this link if the scan
        // let it through. The same goes for setup.exe below.
        ASSERT_TRUE(icons::CreateShortcutFile(links, PathToUtf8(m_start / L"Uninstall Foo.lnk"), m_editor, "", ""));
        // A target under the system directory is what should mark the Notes link as a system tool.
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        m_notepad = WideToUtf8(system) + "\\notepad.exe";
        ASSERT_TRUE(icons::CreateShortcutFile(links, PathToUtf8(m_start / Utf8ToWide(m_tag + " Notes.lnk")), m_notepad,
                                              "", ""));
        WriteFile(m_start / "setup.exe");
        // The same address goes to both desktops, so that the public copy is merged into the
        // user's one.
        const std::string url = "[InternetShortcut]\r\nURL=https://example.com/" + m_tag + "\r\n";
        WriteFile(m_desktop / Utf8ToWide(m_tag + " Site.url"), url);
        WriteFile(m_public / Utf8ToWide(m_tag + " Site.url"), url);
        // The value is a plain REG_SZ, in quotes and with a variable in it, and still has to come
        // out as the bare path to tool.exe. The subkey name without ".exe" becomes the display
        // name.
        ASSERT_TRUE(SetDefaultValue(kAppPathsKey + Utf8ToWide(m_tag) + L"Tool.exe", REG_SZ,
                                    L"\"%ProgramFiles%\\" + Utf8ToWide(m_tag) + L"\\tool.exe\""));
    }
    // Errors are ignored so that one item that is missing or in use does not keep the rest from
    // being removed. On the desktops just the named files are deleted, because those folders also
    // hold files that are not the test's.
    void TearDown() override {
        std::error_code ignored;
        for (const fs::path& path : {m_start, m_targets, m_programs}) fs::remove_all(path, ignored);
        fs::remove(m_desktop / Utf8ToWide(m_tag + " Editor.lnk"), ignored);
        fs::remove(m_desktop / Utf8ToWide(m_tag + " Site.url"), ignored);
        fs::remove(m_public / Utf8ToWide(m_tag + " Site.url"), ignored);
        RegDeleteTreeW(HKEY_CURRENT_USER, (kAppPathsKey + Utf8ToWide(m_tag) + L"Tool.exe").c_str());
    }
    // Hands the library to the scan as a successful read, then filters by tag. The path is tested
    // as well as the name, because a file such as setup.exe carries the tag in its folder alone.
    std::vector<ImportCandidate> Ours(const std::vector<SnapshotIconItem>& library) {
        std::vector<ImportCandidate> ours;
        for (ImportCandidate& candidate :
             ScanInstalledApps(SystemScanSystem(), [&] { return Result<std::vector<SnapshotIconItem>>(library); })) {
            if (candidate.displayName.find(m_tag) != std::string::npos ||
                candidate.sourcePath.find(m_tag) != std::string::npos)
                ours.push_back(std::move(candidate));
        }
        return ours;
    }

    const std::string m_tag = Tag();
    fs::path m_start, m_desktop, m_public, m_programs, m_targets;
    std::string m_editor, m_notepad;
};

// The pointer leads into the list and is valid only as long as the list is; null means that no
// candidate has exactly this name.
const ImportCandidate* Named(const std::vector<ImportCandidate>& list, const std::string& name) {
    for (const ImportCandidate& candidate : list) {
        if (candidate.displayName == name) return &candidate;
    }
    return nullptr;
}

TEST_F(AppScanWin32, ScanFindsTheFixtureOncePerTarget) {
    const std::vector<ImportCandidate> ours = Ours({});
    std::vector<std::string> names;
    for (const ImportCandidate& candidate : ours) names.push_back(candidate.displayName);
    // Eight items were laid out; two are skipped by name and two are merged into an equal target,
    // which leaves Editor, Site, Tool and Notes.
    EXPECT_EQ(names.size(), 4u) << ::testing::PrintToString(names);

    const ImportCandidate* editor = Named(ours, m_tag + " Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->sourceLabel, ImportSourceLabel::kStartMenu);
    EXPECT_TRUE(unicode::EqualsIgnoreAsciiCase(editor->targetPath, m_editor)) << editor->targetPath;
    // The map counts what was merged away under the label of its source. The Start menu link that
    // was kept is not counted, so the desktop link alone appears.
    EXPECT_EQ(editor->mergedSources, (std::map<std::string, std::uint64_t>{{"桌面", 1}}));
    EXPECT_EQ(editor->status, ImportStatus::kNew);
    EXPECT_FALSE(editor->systemTool);

    const ImportCandidate* site = Named(ours, m_tag + " Site");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->sourceLabel, ImportSourceLabel::kDesktop);
    EXPECT_EQ(site->targetPath, "https://example.com/" + m_tag);
    EXPECT_EQ(site->mergedSources, (std::map<std::string, std::uint64_t>{{"公共桌面", 1}}));

    const ImportCandidate* tool = Named(ours, m_tag + "Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->sourceLabel, ImportSourceLabel::kRegistry);
    EXPECT_EQ(tool->itemType, records::ImportItemType::kExecutable);
    EXPECT_EQ(tool->sourcePath, PathToUtf8(m_programs / "tool.exe"));

    const ImportCandidate* notes = Named(ours, m_tag + " Notes");
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->systemTool);
}

// The first library item shares the editor's target under another name, which is an exact
// duplicate. The second shares only the tool's name, in lower case and with a different target,
// which is no more than a possible one. The site matches neither and stays new.
TEST_F(AppScanWin32, LibraryMarksExactAndPossibleDuplicates) {
    SnapshotIconItem sameTarget;
    sameTarget.name = "Whatever";
    sameTarget.targetPath = m_editor;
    SnapshotIconItem sameName;
    sameName.name = unicode::ToLowerFull(m_tag + "Tool");
    sameName.targetPath = "C:\\Elsewhere\\other.exe";
    const std::vector<ImportCandidate> ours = Ours({sameTarget, sameName});
    ASSERT_TRUE(Named(ours, m_tag + " Editor"));
    EXPECT_EQ(Named(ours, m_tag + " Editor")->status, ImportStatus::kExactDuplicate);
    ASSERT_TRUE(Named(ours, m_tag + "Tool"));
    EXPECT_EQ(Named(ours, m_tag + "Tool")->status, ImportStatus::kPossibleDuplicate);
    EXPECT_EQ(Named(ours, m_tag + " Site")->status, ImportStatus::kNew);
}

TEST_F(AppScanWin32, CatalogueResolvesShortcutsAndLogsItsSummary) {
    pinnacove::testing::TestApp app;
    const nlohmann::json config = {
        {"folders", {{{"path", PathToUtf8(m_start)}}}}, {"extensions", {"lnk"}}, {"includeRegisteredApps", false}};
    const auto answer = pinnacove::testing::DispatchAndWait(app.handle(), "get_launcher_catalog", {{"config", config}},
                                                            std::chrono::seconds(60));
    ASSERT_TRUE(answer.ok) << answer.json;
    const auto catalog = nlohmann::json::parse(answer.json);
    // The links are Editor, Notes and Uninstall Foo: the catalogue keeps the uninstaller that the
    // application scan drops. The extension list shuts out setup.exe.
    ASSERT_EQ(catalog["entries"].size(), 3u);
    for (const auto& entry : catalog["entries"]) EXPECT_NE(entry["targetPath"].get<std::string>(), "") << entry.dump();
    const std::string key = CatalogRootKey(PathToUtf8(m_start));
    // The log is read as soon as the answer is in, so the summary must be written before the
    // command answers.
    EXPECT_NE(
        ReadAll(app.dataDir() / "search-debug.log")
            .find("launcher catalog: collected 3 entries (0 registered apps), 3 shortcut targets resolved, roots: " +
                  key + "=3\n"),
        std::string::npos);

    const auto folders = pinnacove::testing::DispatchAndWait(app.handle(), "get_default_launcher_folders",
                                                             nlohmann::json::object(), std::chrono::seconds(60));
    ASSERT_TRUE(folders.ok) << folders.json;
    // Wine has no Quick Launch folder.
    const auto list = nlohmann::json::parse(folders.json);
    ASSERT_EQ(list.size(), 4u) << folders.json;
    EXPECT_EQ(list[0]["path"], PathToUtf8(Folder(KnownFolder::kPrograms)));
    EXPECT_EQ(list[0]["maxDepth"], 4);
    EXPECT_EQ(list[3]["maxDepth"], 2);
}

TEST(AppScanWin32Seam, RegistryValuesAreReadThroughABoundedBuffer) {
    const std::wstring base = L"Software\\" + Utf8ToWide(Tag());
    // The explicit length is needed because a string built from the bare literal would end at the
    // first null, after "one". The 9 units are 3 + 1 + 3 and the two closing nulls.
    ASSERT_TRUE(SetDefaultValue(base + L"\\Multi", REG_MULTI_SZ, std::wstring(L"one\0two\0\0", 9)));
    // One unit over the limit must give no value at all, not a shortened text; the Edge value,
    // exactly at the limit, must come back whole.
    ASSERT_TRUE(SetDefaultValue(base + L"\\Big", REG_SZ, std::wstring(kMaxRegistryValueUnits + 1, L'x')));
    ASSERT_TRUE(SetDefaultValue(base + L"\\Edge", REG_SZ, std::wstring(kMaxRegistryValueUnits, L'y')));
    ScanSystem& system = SystemScanSystem();
    const std::string key = WideToUtf8(base);
    const auto multi = system.RegistryDefaultValue(RegistryRoot::kCurrentUser, key + "\\Multi");
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->type, kRegMultiSz);
    // The null between the strings stays and the two at the end go: 3 + 1 + 3 = 7 characters.
    EXPECT_EQ(RegistryText(*multi), std::string("one\0two", 7));
    EXPECT_FALSE(system.RegistryDefaultValue(RegistryRoot::kCurrentUser, key + "\\Big"));
    const auto edge = system.RegistryDefaultValue(RegistryRoot::kCurrentUser, key + "\\Edge");
    ASSERT_TRUE(edge);
    EXPECT_EQ(RegistryText(*edge)->size(), kMaxRegistryValueUnits);
    EXPECT_EQ(system.RegistrySubkeys(RegistryRoot::kCurrentUser, key),
              (std::vector<std::string>{"Big", "Edge", "Multi"}));
    // A missing key gives no value, which callers can tell from a key without subkeys.
    EXPECT_FALSE(system.RegistrySubkeys(RegistryRoot::kCurrentUser, key + "\\Missing"));
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
}

TEST(AppScanWin32Seam, StoreEnumerationLeavesTheThreadsApartmentAsFound) {
    // Wine has no AppsFolder (0x80070002): nothing is visited. Either way the thread must come
    // out of the enumeration outside any apartment, free to join the multi-threaded one.
    std::size_t visited = 0;
    HRESULT after = E_FAIL;
    // A new thread starts outside any apartment, whatever the test's main thread has joined. The
    // join also makes both captured results ready to read.
    std::thread([&] {
        SystemScanSystem().EnumerateStoreApps([&](const StoreAppItem&) {
            ++visited;
            return true;
        });
        // S_OK means that this call was the first to initialise COM on the thread. An apartment
        // left behind would give S_FALSE, or RPC_E_CHANGED_MODE if it were single-threaded.
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(after)) CoUninitialize();
    }).join();
    EXPECT_EQ(visited, 0u);
    EXPECT_EQ(after, S_OK);
}

TEST(AppScanWin32Seam, ListingGivesAttributesAndFileTestsFollowTheSystem) {
    const fs::path dir = fs::temp_directory_path() / Utf8ToWide(Tag() + "-list");
    WriteFile(dir / "a.exe");
    fs::create_directories(dir / "sub");
    const auto entries = SystemScanSystem().ListDirectory(dir);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    for (const DirectoryEntry& entry : *entries) {
        // Compared by name because the listing order is not part of the check.
        EXPECT_EQ(entry.isDirectory, entry.name == "sub");
        EXPECT_FALSE(entry.isReparsePoint);
        EXPECT_EQ(entry.pathText, PathToUtf8(dir / Utf8ToWide(entry.name)));
    }
    EXPECT_TRUE(SystemScanSystem().IsFile(PathToUtf8(dir / "a.exe")));
    EXPECT_FALSE(SystemScanSystem().IsFile(PathToUtf8(dir / "sub")));
    EXPECT_TRUE(SystemScanSystem().IsDirectory(PathToUtf8(dir / "sub")));
    // A Win32 call would stop reading at the null and find the existing a.exe, so the path has to
    // be refused before it gets that far.
    EXPECT_FALSE(SystemScanSystem().IsFile(PathToUtf8(dir / "a.exe") + std::string(1, '\0') + "x"));
    EXPECT_FALSE(SystemScanSystem().ListDirectory(dir / "missing"));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace pinnacove::app_scan
