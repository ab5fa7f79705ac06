/*
 * Classifies real files and folders in a temporary directory into name, target and item type, and
 * checks the extension and UTF-8 helpers on plain strings. Shortcuts are resolved through a
 * callback, so the fixture passes a stub that returns a fixed target and records each path it was
 * asked for. The recorded list lets the tests prove which entries were treated as .lnk files and
 * which were turned away earlier.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "library/targets/entry_kind.h"
#include "support/test_app.h"

namespace pinnacove::icons {
namespace {

namespace fs = std::filesystem;

class EntryKindTest : public ::testing::Test {
protected:
    // The entry must exist on disk, since a missing path gives no profile. The stream is a
    // temporary that closes at the end of its statement, so the contents are written before the
    // path is returned.
    std::string Make(const std::string& name, const std::string& contents = "x") {
        const fs::path path = m_dir.path() / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }
    std::optional<EntryProfile> Classify(const std::string& path) {
        // The files made here hold no real shortcut data. A path containing "broken" plays a link
        // that cannot be resolved; the lower-case match means the test's directory must not
        // contain that word either.
        return ClassifyEntryKind(path, [this](const std::string& link) -> std::optional<std::string> {
            m_reads.push_back(link);
            if (link.find("broken") != std::string::npos) return std::nullopt;
            return "C:\\Target\\app.exe";
        });
    }

    pinnacove::testing::TempDir m_dir;
    std::vector<std::string> m_reads;
};

TEST_F(EntryKindTest, KindsNamesAndTargets) {
    const std::string program = Make("Tool.EXE", "MZ");
    const std::string document = Make("README");
    const std::string archive = Make("data.tar.gz");
    const std::string link = Make("Editor.lnk");
    const std::string broken = Make("broken.LNK");
    const std::string site = Make("Site.url", "[InternetShortcut]\nURL=https://example.com/\n");
    const std::string unreadableSite = Make("Empty.url", "");
    const fs::path folderLink = m_dir.path() / "folder.lnk";  // a folder whose name ends in .lnk
    fs::create_directory(folderLink);
    const fs::path folder = m_dir.path() / "Games";
    fs::create_directory(folder);

    struct Case {
        std::string path;
        EntryProfile expected;
    };
    // Only the last extension leaves the name, so data.tar.gz becomes "data.tar". Plain entries
    // are their own target. A shortcut that cannot be resolved still gets a profile, with an empty
    // target, and a .url file takes its target from its contents.
    const Case cases[] = {
        {program, {"Tool", program, program, "executable"}},
        {document, {"README", document, document, "file"}},
        {archive, {"data.tar", archive, archive, "file"}},
        {link, {"Editor", link, "C:\\Target\\app.exe", "shortcut"}},
        {broken, {"broken", broken, "", "shortcut"}},
        {site, {"Site", site, "https://example.com/", "shortcut"}},
        {unreadableSite, {"Empty", unreadableSite, "", "shortcut"}},
        {folderLink.string(), {"folder", folderLink.string(), "C:\\Target\\app.exe", "shortcut"}},
        {folder.string(), {"Games", folder.string(), folder.string(), "folder"}},
        // A trailing separator does not hide the folder's name.
        {folder.string() + "/", {"Games", folder.string() + "/", folder.string() + "/", "folder"}},
    };
    for (const Case& c : cases) {
        const auto profile = Classify(c.path);
        ASSERT_TRUE(profile) << c.path;
        EXPECT_EQ(profile->name, c.expected.name) << c.path;
        EXPECT_EQ(profile->path, c.expected.path) << c.path;
        EXPECT_EQ(profile->target_path, c.expected.target_path) << c.path;
        EXPECT_EQ(profile->item_type, c.expected.item_type) << c.path;
    }
    // Only .lnk files are read as shortcuts, the folder named like one included.
    EXPECT_EQ(m_reads, (std::vector<std::string>{link, broken, folderLink.string()}));
}

TEST_F(EntryKindTest, MissingDotNamesAndDesktopIniGiveNothing) {
    EXPECT_FALSE(Classify((m_dir.path() / "missing.exe").string()));
    EXPECT_FALSE(Classify(Make(".hidden")));
    EXPECT_FALSE(Classify(Make("Desktop.INI", "[.ShellClassInfo]")));
    // Has a shortcut's extension, but the leading dot rules it out before the callback is asked,
    // as the empty list below shows.
    EXPECT_FALSE(Classify(Make(".secret.lnk")));
    EXPECT_TRUE(m_reads.empty());
}

TEST(EntryKindText, ExtensionsIgnoreAsciiCaseOnTheLastComponent) {
    for (const auto path : {"a.png", "C:\\x\\A.JPG", "b.jpeg", "c.Gif", "d.bmp", "e.ico", "f.tif", "g.TIFF", "h.webp"})
        EXPECT_TRUE(HasImageExtension(path)) << path;
    // Only the part after the last separator counts, so the folder pics.png lends nothing to
    // "file". A dot at the very start begins a name, not an extension, which leaves ".png" without
    // one.
    for (const auto path : {"a.svg", "png", ".png", "C:\\pics.png\\file", "a.png.txt", "a.dds"})
        EXPECT_FALSE(HasImageExtension(path)) << path;

    EXPECT_TRUE(HasExtensionIgnoreCase("C:/Apps/Tool.ExE", "exe"));
    // A trailing separator is skipped, so the last component is still x.LNK.
    EXPECT_TRUE(HasExtensionIgnoreCase("C:\\Links\\x.LNK\\", "lnk"));
    EXPECT_FALSE(HasExtensionIgnoreCase(".lnk", "lnk"));
    EXPECT_FALSE(HasExtensionIgnoreCase("C:\\x.lnk\\file", "lnk"));
    // C4 opens a two-byte sequence and 'K' cannot continue it, so the comparison fails although
    // the texts differ only in ASCII case.
    EXPECT_FALSE(HasExtensionIgnoreCase("a.\xC4K", "\xC4k"));  // not UTF-8: no extension

    EXPECT_TRUE(IsValidUtf8("plain \xE4\xB8\xAD"));
    // E4 announces three bytes and only two are there. FF, in the next check, occurs nowhere in
    // UTF-8.
    EXPECT_FALSE(IsValidUtf8("cut \xE4\xB8"));
    EXPECT_FALSE(IsValidUtf8("\xFF"));
}

}  // namespace
}  // namespace pinnacove::icons
