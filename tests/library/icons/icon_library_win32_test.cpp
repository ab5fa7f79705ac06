// The icon library over the real shell under Wine: entries created for a program, a folder, a
// file and a shortcut get pictures the shell renders, dropped shortcut files are imported, and
// a deleted entry's source goes to the Recycle Bin (Wine keeps it in the XDG trash under HOME).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "base/text_encoding.h"
#include "base/unicode.h"
#include "library/icon_shell/shortcut_file.h"
#include "library/icons/file_layer.h"
#include "library/icons/icon_library.h"
#include "support/test_app.h"

namespace pinnacove::icons {
namespace {

namespace fs = std::filesystem;

std::string SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    GetSystemDirectoryW(buffer, MAX_PATH);
    return WideToUtf8(buffer);
}

class LibraryWin32Test : public ::testing::Test {
protected:
    LibraryWin32Test() {
        fs::create_directories(m_app.dataDir());
        fs::create_directories(Targets());
    }

    LibraryContext Context() {
        return LibraryContext{m_app.handle(), m_app.dataDir(), SystemIconPlatform(), SystemFileLayer()};
    }
    fs::path Targets() const { return m_app.localAppData() / "targets"; }
    std::string Write(const std::string& name, const std::string& contents) {
        const fs::path path = Targets() / name;
        std::ofstream(path, std::ios::binary) << contents;
        return WideToUtf8(path.wstring());
    }

    static records::CreateIconEntryInput Input(const std::string& name, const std::string& target) {
        records::CreateIconEntryInput input;
        input.displayName = name;
        input.targetPath = target;
        return input;
    }

    static const records::IconListItem* Find(const std::vector<records::IconListItem>& items, const std::string& name) {
        for (const auto& item : items)
            if (item.name == name) return &item;
        return nullptr;
    }

    pinnacove::testing::TestApp m_app;
};

TEST_F(LibraryWin32Test, CreatedEntriesGetShellPicturesAsPngDataUris) {
    const std::string notepad = SystemFolder() + "\\notepad.exe";
    const std::string folder = WideToUtf8(Targets().wstring());
    const std::string text = Write("notes.txt", "hello");
    // The shortcut points elsewhere: one to notepad would be a duplicate of the program.
    const std::string cmd = SystemFolder() + "\\cmd.exe";
    const std::string link = WideToUtf8((Targets() / "Console.lnk").wstring());
    ASSERT_TRUE(CreateShortcutFile(SystemShortcutLinks(), link, cmd, "", ""));

    struct Case {
        std::string name, target;
    };
    const Case cases[] = {{"Program", notepad}, {"Folder", folder}, {"File", text}, {"Shortcut", link}};
    for (const Case& c : cases) {
        auto stats = CreateIconEntry(Context(), Input(c.name, c.target));
        ASSERT_TRUE(stats.ok()) << c.name << ": " << stats.error();
        EXPECT_EQ(stats->importedCount, 1u) << c.name;
    }
    const auto items = GetIcons(Context(), 48);
    ASSERT_EQ(items.size(), 4u);
    for (const Case& c : cases) {
        const auto* item = Find(items, c.name);
        ASSERT_NE(item, nullptr) << c.name;
        // Every file-system entry is its managed shortcut, whatever the target is.
        EXPECT_EQ(item->itemType, "shortcut") << c.name;
        EXPECT_TRUE(item->iconBase64.starts_with("data:image/png;base64,iVBORw0KGgo"))
            << c.name << ": " << item->iconBase64.substr(0, 40);
        // File-system entries are backed by a managed shortcut that points at the target.
        EXPECT_TRUE(fs::exists(fs::path(Utf8ToWide(item->path)))) << c.name;
        EXPECT_NE(item->path.find("icon-library-entries"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(unicode::EqualsIgnoreAsciiCase(Find(items, "Shortcut")->targetPath, cmd))
        << Find(items, "Shortcut")->targetPath;
}

TEST_F(LibraryWin32Test, DroppedShortcutAndInternetShortcutAreImported) {
    const std::string notepad = SystemFolder() + "\\notepad.exe";
    const std::string link = WideToUtf8((Targets() / "Editor.lnk").wstring());
    ASSERT_TRUE(CreateShortcutFile(SystemShortcutLinks(), link, notepad, "", ""));
    const std::string site = Write("Example.url", "[InternetShortcut]\r\nURL=https://example.com/\r\n");

    auto stats = ImportDroppedPaths(Context(), {link, site});
    ASSERT_TRUE(stats.ok()) << stats.error();
    EXPECT_EQ(stats->importedCount, 2u);
    EXPECT_EQ(stats->invalidCount, 0u);
    const auto items = GetIcons(Context(), 48);
    ASSERT_EQ(items.size(), 2u);
    const auto* editor = Find(items, "Editor");
    const auto* example = Find(items, "Example");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(editor->itemType, "shortcut");
    EXPECT_TRUE(unicode::EqualsIgnoreAsciiCase(editor->targetPath, notepad)) << editor->targetPath;
    EXPECT_TRUE(editor->iconBase64.starts_with("data:image/png;base64,")) << editor->iconBase64.substr(0, 40);
    // A dropped file other than a .lnk gets a fresh shortcut that points at the file.
    EXPECT_TRUE(unicode::EqualsIgnoreAsciiCase(example->targetPath, site)) << example->targetPath;

    // Dropped again, both are duplicates.
    auto again = ImportDroppedPaths(Context(), {link, site});
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->importedCount, 0u);
    EXPECT_EQ(again->duplicateCount, 2u);
}

TEST_F(LibraryWin32Test, RecyclingMovesTheSourceOutAndRefusesRootsAndRelativePaths) {
    const std::string source = Write("old report.txt", "draft");
    ASSERT_TRUE(SystemSourceRecycler().Recycle({source})) << source;
    EXPECT_FALSE(fs::exists(fs::path(Utf8ToWide(source))));

    // A relative name would be taken against the current folder; a root is a whole drive.
    const fs::path current = fs::current_path();
    fs::current_path(Targets());
    const std::string relative = Write("stay.txt", "keep");
    for (const std::string& path :
         {std::string("stay.txt"), std::string("C:\\"), std::string("C:"), WideToUtf8((Targets() / "..").wstring()),
          WideToUtf8((Targets() / "*").wstring())}) {
        const Status refused = SystemSourceRecycler().Recycle({path});
        EXPECT_FALSE(refused.ok()) << path;
    }
    fs::current_path(current);
    EXPECT_TRUE(fs::exists(fs::path(Utf8ToWide(relative))));
    EXPECT_TRUE(fs::exists(Targets()));
}

}  // namespace
}  // namespace pinnacove::icons
