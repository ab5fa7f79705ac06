/*
 * Drives the icon library's commands from the check of a single input through create, edit,
 * import, drop, hide, delete and scan up to several threads at once. Tests on the fixture read
 * results back in two ways: Library() gives the stored items, while a Tree() taken before and
 * after a command shows whether it left anything behind. Failures are injected through the
 * switches of m_platform and through m_files.FailNth, and they have to be cleared again, the
 * latter with Heal(), before a later command may succeed. The rule that recurs is that a duplicate
 * or failed create, edit or import changes nothing on disk.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "library/icons/entry_validation.h"
#include "library/icons/library_fixture.h"

namespace pinnacove::icons::testing {
namespace {

using records::ImportStats;

class EntryTest : public LibraryTest {};

TEST_F(EntryTest, ValidationChecksInItsFixedOrder) {
    const std::string program = MakeTarget("app/Tool.EXE");
    const std::string missing = (Targets() / "missing").string();
    // A row may hold several faults at once; the expected message then tells which check came
    // first. With target, folder and custom icon missing together the folder is reported, and with
    // the folder left blank it is the custom icon, so the target's existence is looked at last.
    struct Case {
        const char* name;
        std::string display, target, workdir, custom;
        const char* error;
    };
    // Blank means blank after Unicode trimming: the ideographic space U+3000 and the no-break
    // space U+00A0 count as nothing. In the last row the folder is missing too, yet the custom
    // icon is reported, because a website's folder is dropped instead of checked.
    const Case cases[] = {
        {"blank name", " \u3000", program, "", "", "Display name is required"},
        {"blank target", "A", "\u00A0", "", "", "Target path is required"},
        {"bad website", "A", "https://", "", "", "Invalid website URL: No host part in the URL"},
        {"workdir before custom before target", "A", missing, missing, missing,
         "Working directory does not exist or is not a folder"},
        {"custom before target", "A", missing, "", missing, "Custom icon path does not exist or is not a file"},
        {"missing target", "A", missing, "", "", "Target path does not exist or is not supported"},
        {"ftp is a file-system target", "A", "ftp://example.com", "", "",
         "Target path does not exist or is not supported"},
        {"website drops its workdir but not its custom icon", "A", " HTTPS://Example.com ", missing, missing,
         "Custom icon path does not exist or is not a file"},
    };
    for (const Case& c : cases) {
        auto input = Input(c.display, c.target);
        input.workingDirectory = c.workdir;
        input.customIconPath = c.custom;
        auto result = ValidateIconEntry(m_platform, input, false);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }

    // The folder given here exists, so its absence from the result comes from the target being a
    // website and not from a failed check. The address is trimmed, its scheme and host are
    // lowercased and the empty path becomes "/".
    auto site = Input(" Site ", " HTTPS://Example.COM ");
    site.workingDirectory = Targets().string();
    site.launchArguments = "--x";
    auto website = ValidateIconEntry(m_platform, site, false);
    ASSERT_TRUE(website.ok()) << website.error();
    EXPECT_EQ(website->target, "https://example.com/");
    EXPECT_EQ(website->profile.item_type, "website");
    EXPECT_EQ(website->working_directory, "");
    EXPECT_EQ(website->launch_arguments, "");
}

// A path that exists relative to the working folder is still no path of an entry: the shortcut
// and the shell would resolve it somewhere else later.
TEST_F(EntryTest, RelativePathsAreRefusedEvenWhereTheyExist) {
    const std::string program = MakeTarget("Tool.exe");
    const std::string image = MakeTarget("pic.png");
    // The working folder is the targets' own, so each relative name below exists from there
    // (under Wine the test's folder may sit on another drive than the temporary folder).
    const auto cwd = std::filesystem::current_path();
    // The current folder belongs to the whole process, and a failing ASSERT returns from the test
    // at once. Restoring it in a destructor covers that way out as well, so later tests do not
    // start in the targets folder.
    struct Restore {
        std::filesystem::path folder;
        ~Restore() { std::filesystem::current_path(folder); }
    } const restore{cwd};
    std::filesystem::current_path(Targets());
    // Works on the text of the paths alone, without asking the file system. Tool.exe in the
    // targets folder becomes "Tool.exe", and the targets folder itself becomes ".", which is the
    // working directory used in the second row.
    const auto relative = [&](const std::string& path) {
        return std::filesystem::path(path).lexically_relative(Targets()).string();
    };
    // Without this the refusals below would prove nothing, since a path that does not exist is
    // refused with the same message.
    ASSERT_TRUE(std::filesystem::exists(relative(program)));
    struct Case {
        std::string target, workdir, custom;
        const char* error;
    };
    const Case cases[] = {
        {relative(program), "", "", "Target path does not exist or is not supported"},
        {program, relative(Targets().string()), "", "Working directory does not exist or is not a folder"},
        {program, "", relative(image), "Custom icon path does not exist or is not a file"},
    };
    for (const Case& c : cases) {
        auto input = Input("A", c.target);
        input.workingDirectory = c.workdir;
        input.customIconPath = c.custom;
        // Set for the first two rows too, where the custom path is empty. That combination is no
        // error in itself, as it falls back to the target's icon, so the message in those rows
        // still comes from the relative target or folder.
        input.iconSource = "custom";
        auto result = ValidateIconEntry(m_platform, input, false);
        ASSERT_FALSE(result.ok()) << c.target << " " << c.workdir << " " << c.custom;
        EXPECT_EQ(result.error(), c.error);
    }
}

// Words are trimmed but compared with their case: " text " and " new " are recognised, while
// "Custom", "Plum" and "New" fall back to "target", "none" and "import". A recognised "custom"
// without a path also becomes "target". Fallbacks are silent, so validation succeeds in all four
// rows.
TEST_F(EntryTest, IconSourceColourOriginAndTheEditException) {
    const std::string program = MakeTarget("Tool.exe");
    struct Case {
        const char* source;
        const char* custom;
        const char* color;
        const char* origin;
        const char* wantSource;
        const char* wantColor;
        const char* wantOrigin;
    };
    // The table keeps bare pointers from c_str(), so this string has to be a named local that
    // outlives the loop.
    const std::string image = MakeTarget("pic.png");
    const Case cases[] = {
        {"Custom", image.c_str(), " plum ", "new", "target", "plum", "new"},
        {"custom", "", "Plum", "New", "target", "none", "import"},
        {"custom", image.c_str(), "none", "", "custom", "none", "import"},
        {" text ", "", "teal", " new ", "text", "none", "new"},
    };
    for (const Case& c : cases) {
        auto input = Input("A", program);
        input.iconSource = c.source;
        input.customIconPath = c.custom;
        input.iconColor = c.color;
        input.origin = c.origin;
        input.iconText = " T ";
        auto entry = ValidateIconEntry(m_platform, input, false);
        ASSERT_TRUE(entry.ok()) << entry.error();
        EXPECT_EQ(entry->icon_source, c.wantSource);
        EXPECT_EQ(entry->icon_color, c.wantColor);
        EXPECT_EQ(entry->origin, c.wantOrigin);
        // The text is kept, trimmed from " T " to "T", for the text source and emptied for the
        // others. One side is made a std::string because comparing two const char* would compare
        // addresses.
        EXPECT_EQ(entry->icon_text, std::string(c.wantSource) == "text" ? "T" : "");
    }
    // The custom picture is gone here, which normally refuses the entry. It passes when both
    // conditions hold: the last argument is true, as for an edit, and a generated icon is
    // supplied. Either one alone is not enough. The supplied data is no real picture, so decoding
    // it is left to a later step.
    auto edit = Input("A", program);
    edit.iconSource = "custom";
    edit.customIconPath = (Targets() / "gone.png").string();
    EXPECT_FALSE(ValidateIconEntry(m_platform, edit, true).ok());
    edit.generatedIconBase64 = "data:x;base64,abc";
    EXPECT_TRUE(ValidateIconEntry(m_platform, edit, true).ok());
    EXPECT_FALSE(ValidateIconEntry(m_platform, edit, false).ok());
}

// Three fields decide, each with its own comparison. Target paths match without regard to case
// even for Ä and ä. Arguments are trimmed but keep their case, so " --Fast " equals "--Fast" and
// not "--fast". Working folders ignore case for ASCII letters alone: "c:\work\Ä" equals
// "C:\Work\Ä", but "C:\Work\ä" does not.
TEST_F(EntryTest, DuplicateRules) {
    records::SnapshotIconItem stored;
    stored.id = "s";
    stored.targetPath = "C:\\Äpps\\Tool.exe";
    stored.launchArguments = " --Fast ";
    stored.workingDirectory = "C:\\Work\\Ä";
    ValidatedIconEntry entry;
    entry.profile.target_path = "c:\\äpps\\tool.exe";
    struct Case {
        const char* args;
        const char* dir;
        bool duplicate;
    };
    const Case cases[] = {
        {"--Fast", "c:\\work\\Ä", true}, {"--fast", "C:\\Work\\Ä", false}, {"--Fast", "C:\\Work\\ä", false}};
    for (const Case& c : cases) {
        entry.launch_arguments = c.args;
        entry.working_directory = c.dir;
        EXPECT_EQ(FindDuplicateIcon({stored}, nullptr, entry), c.duplicate) << c.args << " " << c.dir;
    }
    entry.launch_arguments = "--Fast";
    entry.working_directory = "C:\\Work\\Ä";
    // The second argument names an item to leave out of the search. An edit needs it, or an entry
    // saved with an unchanged target would be a duplicate of itself.
    const std::string skip = "s";
    EXPECT_FALSE(FindDuplicateIcon({stored}, &skip, entry));
    // When the stored target is blank after trimming, the item's own path is compared in its
    // place, again without regard to case.
    stored.targetPath = "  ";
    stored.path = "C:\\ÄPPS\\TOOL.EXE";
    EXPECT_TRUE(FindDuplicateIcon({stored}, nullptr, entry));
}

TEST_F(EntryTest, SanitizedNamesTakeTheNextFreeNumber) {
    const auto folder = Data() / "entries";
    std::filesystem::create_directories(folder);
    // The last component loses its final extension alone, so "my.tool.exe" gives "my.tool". A
    // drive root has no file name and falls back to "Imported", and characters a Windows file name
    // cannot hold, here * and ?, turn into underscores.
    EXPECT_EQ(SanitizeFileName(folder, "C:\\a\\my.tool.exe")->filename().string(), "my.tool.lnk");
    EXPECT_EQ(SanitizeFileName(folder, "C:\\")->filename().string(), "Imported.lnk");
    EXPECT_EQ(SanitizeFileName(folder, "shell:AppsFolder\\A*B?")->filename().string(), "A_B_.lnk");
    // With the plain name and number 1 both taken, the search moves on to 2. The existing files
    // come from a different source folder's point of view; what counts is the name inside the
    // entries folder.
    WriteFile(folder / "Tool.lnk", "");
    WriteFile(folder / "Tool (1).lnk", "");
    EXPECT_EQ(SanitizeFileName(folder, "D:\\Tool.exe")->filename().string(), "Tool (2).lnk");
}

// The search for a free name ends: a NUL, which would make every numbered name the same file
// for the system, becomes part of the name, and a folder with every number taken is an error.
TEST_F(EntryTest, TheFreeNameSearchEnds) {
    const auto folder = Data() / "entries";
    std::filesystem::create_directories(folder);
    // What the system makes of "Tool.exe<NUL>.lnk" and of each "Tool.exe<NUL> (n).lnk".
    WriteFile(folder / "Tool.exe", "");
    // The explicit length of 18 keeps the NUL and the ".txt" behind it; built from the literal
    // alone, the string would end after the 13 characters of "C:\a\Tool.exe". The final extension
    // is then ".txt", and the NUL left in the stem becomes the underscore in "Tool.exe_".
    auto cut = SanitizeFileName(folder, std::string("C:\\a\\Tool.exe\0.txt", 18));
    ASSERT_TRUE(cut.ok()) << cut.error();
    EXPECT_EQ(cut->filename().string(), "Tool.exe_.lnk");

    // Takes the plain name as well as the numbers from 1 up to and including the limit. One gap
    // would be found and used, and the call would succeed.
    WriteFile(folder / "Full.lnk", "");
    for (std::uint64_t n = 1; n <= kMaxNumberedEntryNames; ++n)
        WriteFile(folder / ("Full (" + std::to_string(n) + ").lnk"), "");
    const auto full = SanitizeFileName(folder, "C:\\a\\Full.exe");
    ASSERT_FALSE(full.ok());
    // rfind with position 0 tests for a prefix. The rest of the message is not compared because it
    // depends on the temporary folder of the run.
    EXPECT_EQ(full.error().rfind("Failed to find a free entry file name for `Full` in ", 0), 0u) << full.error();
}

TEST_F(EntryTest, CreateMakesOneItemAndDuplicatesAnswerWithoutFiles) {
    const std::string program = MakeTarget("app/Tool.exe");
    auto created = CreateIconEntry(Context(), Input("My Tool", program));
    ASSERT_TRUE(created.ok()) << created.error();
    // The three counts are imported, duplicate and invalid, in that order.
    EXPECT_EQ(*created, (ImportStats{1, 0, 0}));
    const auto library = Library();
    ASSERT_EQ(library.icons.size(), 1u);
    const auto& item = library.icons[0];
    EXPECT_EQ(item.name, "My Tool");
    EXPECT_EQ(item.itemType, "shortcut");
    EXPECT_EQ(item.targetPath, program);
    // The entry file takes its name from the target, Tool.exe, and not from the display name "My
    // Tool". The item is a "shortcut" because its path is this managed .lnk, while targetPath
    // still holds the program.
    EXPECT_EQ(std::filesystem::path(item.path).filename().string(), "Tool.lnk");
    EXPECT_EQ(item.icon, "icons/library/" + item.id + ".img");
    EXPECT_TRUE(item.automaticTargetIconCache);
    EXPECT_EQ(item.automaticTargetIconCacheVersion, 5u);

    const auto before = Tree();
    // The display name plays no part in finding duplicates, so "Again" is answered by a count. The
    // equal trees show that no shortcut or picture was written on the way to that answer.
    EXPECT_EQ(*CreateIconEntry(Context(), Input("Again", program)), (ImportStats{0, 1, 0}));
    EXPECT_EQ(Tree(), before);

    // The same program with other arguments is an entry of its own.
    auto other = Input("Other", program);
    other.launchArguments = "--other";
    EXPECT_EQ(*CreateIconEntry(Context(), other), (ImportStats{1, 0, 0}));
    EXPECT_EQ(Library().icons.size(), 2u);

    // An Internet shortcut is found again whether the library holds the file itself (a second
    // create, or a drop of it) or a website item at the address the file holds.
    const std::string site = MakeTarget("Site.url", "[InternetShortcut]\nURL=https://example.com/\n");
    EXPECT_EQ(*CreateIconEntry(Context(), Input("Site", site)), (ImportStats{1, 0, 0}));
    const auto withSite = Tree();
    EXPECT_EQ(*CreateIconEntry(Context(), Input("Site again", site)), (ImportStats{0, 1, 0}));
    EXPECT_EQ(*ImportDroppedPaths(Context(), {site}), (ImportStats{0, 1, 0}));
    EXPECT_EQ(Tree(), withSite);
    // The reverse order: the website item is stored first, then the file holding the same address
    // is offered. It is matched through the URL inside the file, as its path is not yet known to
    // the library. That leaves four items: My Tool, Other, Site and News site.
    const std::string news = MakeTarget("News.url", "[InternetShortcut]\nURL=https://news.example/\n");
    EXPECT_EQ(*CreateIconEntry(Context(), Input("News site", "https://news.example/")), (ImportStats{1, 0, 0}));
    EXPECT_EQ(*CreateIconEntry(Context(), Input("News", news)), (ImportStats{0, 1, 0}));
    EXPECT_EQ(Library().icons.size(), 4u);
}

TEST_F(EntryTest, EveryFailingStepOfCreateLeavesTheFolderAsItWas) {
    const std::string program = MakeTarget("Tool.exe");
    // An entry is stored beforehand so that the failures below meet a library with content. A
    // rollback that emptied or deleted the library file would show up in the comparison.
    ASSERT_TRUE(CreateIconEntry(Context(), Input("Existing", MakeTarget("Other.exe"))).ok());
    struct Case {
        const char* name;
        std::function<void()> inject;
        std::function<void(records::CreateIconEntryInput&)> edit;
    };
    // A row breaks one step, either from outside through inject or through the input itself. The
    // custom store row points its icon at the program because that file exists: validation passes
    // and the failure happens in the store step. The last row lets the first read succeed and
    // fails the second, so create has already begun its work by then.
    const Case cases[] = {
        {"render", [&] { m_platform.failRender = true; }, {}},
        {"shortcut", [&] { m_platform.failShortcut = true; }, {}},
        {"text icon without picture", {}, [](auto& in) { in.iconSource = "text"; }},
        {"custom store", [&] { m_platform.failStore = true; },
         [&](auto& in) { in.iconSource = "custom", in.customIconPath = program; }},
        {"undecodable generated icon", {}, [](auto& in) { in.generatedIconBase64 = "garbage"; }},
        {"library write", [&] { m_files.FailNth(FileOp::kReplace, 1); }, {}},
        {"second library read", [&] { m_files.FailNth(FileOp::kRead, 2); }, {}},
    };
    for (const Case& c : cases) {
        const auto before = Tree();
        if (c.inject) c.inject();
        auto input = Input("New", program);
        if (c.edit) c.edit(input);
        EXPECT_FALSE(CreateIconEntry(Context(), input).ok()) << c.name;
        // Cleared at the end of each round, so the next row fails for its own reason and not for
        // one left over.
        m_platform.failRender = m_platform.failShortcut = m_platform.failStore = false;
        m_files.Heal();
        EXPECT_EQ(Tree(), before) << c.name;
    }
}

TEST_F(EntryTest, EditingKeepsIdentityAndExactlyOneEntryFile) {
    const std::string program = MakeTarget("Tool.exe");
    ASSERT_TRUE(CreateIconEntry(Context(), Input("T", program)).ok());
    const auto original = Library().icons.at(0);
    // Three rounds on the same program show two things: an entry is not refused as a duplicate of
    // itself, and replaced files do not pile up. Should an edit leave its old shortcut or picture
    // behind, the counts further down would exceed one.
    for (int round = 0; round < 3; ++round) {
        records::UpdateIconEntryInput edit;
        // Assigns the shared base part of the edit and leaves the id untouched, which is why the
        // id is set separately.
        static_cast<records::CreateIconEntryInput&>(edit) = Input("T" + std::to_string(round), program);
        edit.id = original.id;
        ASSERT_TRUE(UpdateIconEntry(Context(), edit).ok());
    }
    const auto item = Library().icons.at(0);
    EXPECT_EQ(item.id, original.id);
    EXPECT_EQ(item.displayOrder, original.displayOrder);
    EXPECT_EQ(item.name, "T2");
    std::size_t entryFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(Data() / "icon-library-entries"))
        entryFiles += e.is_regular_file();
    EXPECT_EQ(entryFiles, 1u);
    std::size_t pictures = 0;
    for (const auto& e : std::filesystem::directory_iterator(Data() / "icons/library")) pictures += e.is_regular_file();
    EXPECT_EQ(pictures, 1u);

    // Failures leave everything as it was.
    records::UpdateIconEntryInput edit;
    static_cast<records::CreateIconEntryInput&>(edit) = Input("X", program);
    edit.id = original.id;
    // One failure comes while the new picture is made, the other when the library file is to be
    // replaced. In both cases the old entry file and picture must still be there, so an edit may
    // not remove them before the library is written.
    for (auto inject : std::vector<std::function<void()>>{[&] { m_platform.failRender = true; },
                                                          [&] { m_files.FailNth(FileOp::kReplace, 1); }}) {
        const auto before = Tree();
        inject();
        EXPECT_FALSE(UpdateIconEntry(Context(), edit).ok());
        m_platform.failRender = false;
        m_files.Heal();
        EXPECT_EQ(Tree(), before);
    }
    edit.id = "unknown";
    EXPECT_EQ(UpdateIconEntry(Context(), edit).error(), "Icon entry no longer exists");
}

// Entries of one call are also compared with each other. In the list, "A" is imported, the blank
// name is invalid and "A again" is a duplicate of the first, giving 1, 1, 1. Invalid and duplicate
// entries are counted and do not fail the call.
TEST_F(EntryTest, ImportCountsAndWritesOnceOrNotAtAll) {
    const std::string a = MakeTarget("A.exe");
    std::vector<records::CreateIconEntryInput> entries = {Input("A", a), Input("", a), Input("A again", a)};
    ASSERT_TRUE(CreateIconEntry(Context(), Input("Z", MakeTarget("Z.exe"))).ok());
    EXPECT_EQ(*ImportAppEntries(Context(), entries), (ImportStats{1, 1, 1}));
    const auto library = Library();
    ASSERT_EQ(library.icons.size(), 2u);
    // Numbering continues behind Z, which was stored first.
    EXPECT_EQ(library.icons[1].displayOrder, 2u);

    const auto before = Tree();
    // On the second run both A entries are duplicates and the blank one is still invalid. With
    // nothing to add, the tree stays the same.
    EXPECT_EQ(*ImportAppEntries(Context(), entries), (ImportStats{0, 2, 1}));
    EXPECT_EQ(Tree(), before);
    m_files.FailNth(FileOp::kReplace, 1);
    EXPECT_FALSE(ImportAppEntries(Context(), {Input("B", MakeTarget("B.exe"))}).ok());
    m_files.Heal();
    EXPECT_EQ(Tree(), before);
}

TEST_F(EntryTest, DroppedPathsCountAndAFailureTakesBackEverything) {
    const std::string hidden = MakeTarget(".hidden");
    const std::string ini = MakeTarget("Desktop.INI");
    // A blank path, a missing one, desktop.ini in any case and a name starting with a dot are
    // counted as invalid, and the call itself still succeeds.
    auto stats = ImportDroppedPaths(Context(), {"  ", (Targets() / "nope").string(), ini, hidden});
    ASSERT_TRUE(stats.ok()) << stats.error();
    EXPECT_EQ(*stats, (ImportStats{0, 0, 4}));

    const std::string one = MakeTarget("a/Tool.exe");
    const std::string two = MakeTarget("b/Tool.exe");
    // Two programs with the same file name in different folders are separate entries; the second
    // takes the numbered name "Tool (1)". The repeated first path is the one duplicate.
    stats = ImportDroppedPaths(Context(), {one, two, one});
    EXPECT_EQ(*stats, (ImportStats{2, 1, 0}));
    const auto library = Library();
    ASSERT_EQ(library.icons.size(), 2u);
    EXPECT_EQ(library.icons[1].name, "Tool (1)");
    EXPECT_EQ(*ImportDroppedPaths(Context(), {one}), (ImportStats{0, 1, 0}));

    // An Internet shortcut's entry points at the .url file, not at its address; dropped again,
    // in the same list or later, it is still a duplicate.
    const std::string site = MakeTarget("Site.url", "[InternetShortcut]\nURL=https://example.com/\n");
    EXPECT_EQ(*ImportDroppedPaths(Context(), {site, site}), (ImportStats{1, 1, 0}));
    EXPECT_EQ(*ImportDroppedPaths(Context(), {site}), (ImportStats{0, 1, 0}));

    // Unlike an unusable path, a picture that cannot be rendered fails the whole drop. The two
    // targets are made after this snapshot, so the comparison concerns what the library wrote and
    // not the targets folder.
    const auto before = Tree();
    m_platform.failRender = true;
    EXPECT_FALSE(ImportDroppedPaths(Context(), {MakeTarget("c.exe"), MakeTarget("d.exe")}).ok());
    m_platform.failRender = false;
    EXPECT_EQ(Tree(), before);
}

TEST_F(EntryTest, ShowingAgainPlacesEntriesLast) {
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(CreateIconEntry(Context(), Input("I", MakeTarget("t" + std::to_string(i) + ".exe"))).ok());
    auto library = Library();
    const std::string third = library.icons[2].id;
    const std::string sixth = library.icons[5].id;
    // The result counts items whose state changed: the repeated id counts once and the unknown one
    // is passed over without an error. Hiding an item that is already hidden gives 0.
    EXPECT_EQ(*SetIconsHidden(Context(), {sixth, third, third, "unknown"}, true), 2u);
    EXPECT_EQ(*SetIconsHidden(Context(), {third}, true), 0u);
    EXPECT_EQ(GetIcons(Context(), 32).size(), 4u);
    EXPECT_EQ(ListIconManagerItems(Context(), 72)->size(), 6u);
    EXPECT_EQ(*SetIconsHidden(Context(), {third, sixth}, false), 2u);
    library = Library();
    // The items keep their positions in the stored list and get new order numbers. While the third
    // and sixth were hidden, the visible ones held 1, 2, 4 and 5, yet numbering resumes at 7, so a
    // hidden item's number is not given out again.
    EXPECT_EQ(library.icons[2].displayOrder, 7u);
    EXPECT_EQ(library.icons[5].displayOrder, 8u);
    EXPECT_EQ(GetIcons(Context(), 32).back().id, sixth);
}

// Keeps the paths it is handed and then reports failure, so a test can see both whether it was
// called and what a failed recycling does to the command.
class RecordingRecycler final : public SourceRecycler {
public:
    Status Recycle(const std::vector<std::string>& paths) override {
        calls.push_back(paths);
        return Err("回收站删除失败（代码 2）");
    }
    std::vector<std::vector<std::string>> calls;
};

TEST_F(EntryTest, DeleteWritesTheLibraryFirstThenRemovesFiles) {
    ASSERT_TRUE(CreateIconEntry(Context(), Input("A", MakeTarget("A.exe"))).ok());
    const auto item = Library().icons.at(0);
    RecordingRecycler recycler;
    // The first flag covers sources of either origin, so this entry would qualify by setting. If
    // the recycler is still not called, the reason lies in the entry's path.
    const auto settingsOn = [] { return DeleteSourceSettings{true, false}; };

    // The library write fails: nothing at all is deleted.
    const auto before = Tree();
    m_files.FailNth(FileOp::kReplace, 1);
    EXPECT_FALSE(DeleteIcons(Context(), {item.id}, settingsOn, recycler).ok());
    m_files.Heal();
    EXPECT_EQ(Tree(), before);

    // A file that cannot be removed does not bring the entry back.
    m_files.FailNth(FileOp::kRemove, 1);
    EXPECT_EQ(*DeleteIcons(Context(), {item.id}, settingsOn, recycler), 1u);
    m_files.Heal();
    EXPECT_TRUE(Library().icons.empty());
    EXPECT_FALSE(std::filesystem::exists(Data() / item.icon));
    EXPECT_TRUE(recycler.calls.empty());  // its path is the managed entry file
    // The id is no longer known, which is a count of 0 and not an error.
    EXPECT_EQ(*DeleteIcons(Context(), {item.id}, settingsOn, recycler), 0u);
}

// Needs no fixture, as the choice is tested on path values and user.txt is not created here.
TEST(ChooseSourcesToRecycle, OnlyWholeUserPathsBySetting) {
    const std::filesystem::path entries = std::filesystem::temp_directory_path() / "data" / "icon-library-entries";
    const auto root = std::filesystem::temp_directory_path().root_path().string();
    const auto user = (std::filesystem::temp_directory_path() / "user.txt").string();
    auto make = [](std::string path, std::string target, std::string origin) {
        records::SnapshotIconItem item;
        item.path = std::move(path);
        item.targetPath = std::move(target);
        item.origin = std::move(origin);
        return item;
    };
    // The item's path is what gets chosen, not its target: the second row yields "user.txt2". The
    // fourth row has an acceptable path but a website as target; its exclusion shows in the second
    // expectation, where "user.txt" would otherwise appear through its "new" origin. The managed
    // shortcut is left out because it lies inside the entries folder.
    const std::vector<records::SnapshotIconItem> removed = {
        make(user, user, "import"),
        make(user + "2", user, "new"),
        make((entries / "x.lnk").string(), user, "new"),
        make(user, "https://x", "new"),
        make("shell:AppsFolder\\A!B", "", "new"),
        make("relative.txt", "", "new"),
        make(root, "", "new"),
        make("", "", "new"),
        // Climbing back to the root, or a wildcard the shell would expand, is no single file.
        make((std::filesystem::temp_directory_path() / "..").string(), "", "new"),
        make((std::filesystem::temp_directory_path() / "*").string(), "", "new"),
        make((std::filesystem::temp_directory_path() / "user?.txt").string(), "", "new"),
    };
    EXPECT_EQ(ChooseSourcesToRecycle(removed, entries, {true, false}), (std::vector<std::string>{user, user + "2"}));
    // The second flag alone selects items of origin "new", so the imported "user.txt" drops out
    // and "user.txt2" remains.
    EXPECT_EQ(ChooseSourcesToRecycle(removed, entries, {false, true}), (std::vector<std::string>{user + "2"}));
    EXPECT_TRUE(ChooseSourcesToRecycle(removed, entries, {false, false}).empty());
}

TEST_F(EntryTest, ScanFindsInvalidEntriesSortedByName) {
    const std::string present = MakeTarget("present.txt");
    // Built as JSON so that Windows paths (with backslashes) are written escaped.
    auto item = [](const char* id, int order, const char* name, const std::string& path, const char* target,
                   const char* type) {
        return nlohmann::json{{"id", id},         {"key", ""},    {"display_order", order},
                              {"name", name},     {"path", path}, {"target_path", target},
                              {"item_type", type}};
    };
    // Written straight to the library file, because creating entries through the commands would
    // refuse these states. Item 4 has an empty target too, but as a "file" with an existing path
    // it is valid; for the "shortcut" in item 1 the same empty target is a fault.
    const nlohmann::json library = {
        {"version", 2},
        {"icons",
         {item("1", 1, "beta", present, "", "shortcut"), item("2", 2, "Alpha Long", "/nope", "", "file"),
          item("3", 3, "alpha", present, "https://x", "file"), item("4", 4, "ok", present, "", "file")}}};
    WriteFile(LibraryFile(), library.dump());
    auto found = ScanInvalidIcons(Context());
    ASSERT_TRUE(found.ok()) << found.error();
    std::vector<std::string> ids;
    for (const auto& entry : *found) ids.push_back(entry.id);
    // Sorting ignores case: "alpha", "Alpha Long", "beta". A plain byte comparison would put the
    // capital A first and give 2, 3, 1.
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ((*found)[0].reason, records::InvalidIconReason::kTargetMissing);
    EXPECT_EQ((*found)[1].reason, records::InvalidIconReason::kEntryMissing);
    EXPECT_EQ((*found)[2].reason, records::InvalidIconReason::kTargetUnresolved);
}

// Three threads add 8 entries apiece, each through a different command, while a fourth hides
// whatever is visible. The commands read the library, change it and write it back, so two of them
// overlapping would lose one's entry.
TEST_F(EntryTest, ConcurrentCommandsLoseNothing) {
    constexpr int kPerThread = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // The thread number is captured by value, since the loop goes on changing t while the
        // threads run. It is also part of the file name, which keeps the 24 targets distinct so
        // that none is dropped as a duplicate.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string name = "c" + std::to_string(t) + "_" + std::to_string(i) + ".exe";
                if (t == 0) {
                    EXPECT_TRUE(CreateIconEntry(Context(), Input("C", MakeTarget(name))).ok());
                } else if (t == 1) {
                    EXPECT_TRUE(ImportDroppedPaths(Context(), {MakeTarget(name)}).ok());
                } else {
                    EXPECT_TRUE(ImportAppEntries(Context(), {Input("I", MakeTarget(name))}).ok());
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 3 * kPerThread; ++i) {
            // Other commands may run between this read and the hiding below. That is harmless to
            // the expectation, because hiding succeeds whether or not the item's state still
            // changes.
            auto icons = GetIcons(Context(), 32);
            if (!icons.empty()) {
                EXPECT_TRUE(SetIconsHidden(Context(), {icons.front().id}, true).ok());
            }
        }
    });
    for (auto& thread : threads) thread.join();
    const auto library = Library();
    EXPECT_EQ(library.icons.size(), 3u * kPerThread);
    // A set merges equal values, so its size falls short of the item count if two commands handed
    // out the same order number.
    std::set<std::uint64_t> orders;
    for (const auto& item : library.icons) orders.insert(item.displayOrder);
    EXPECT_EQ(orders.size(), library.icons.size());
}

}  // namespace
}  // namespace pinnacove::icons::testing
