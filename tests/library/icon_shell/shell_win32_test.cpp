// The real shell under Wine: icons of a program, a folder, a file and a shortcut, shortcut
// files written and read back through the link object, and search icons sharing look-ups.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "fakes.h"
#include "library/icon_shell/shell_image.h"
#include "library/icon_shell/shortcut_file.h"
#include "search/search_icons.h"

namespace pinnacove::icons {
namespace {

namespace fs = std::filesystem;

std::string SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    GetSystemDirectoryW(buffer, MAX_PATH);
    return WideToUtf8(buffer);
}

// A picture "with correct transparency": some pixels fully clear, some fully opaque.
void ExpectTransparentIcon(const std::string& uri, const std::string& what) {
    ASSERT_TRUE(uri.starts_with("data:image/png;base64,")) << what << ": " << uri.substr(0, 40);
    const auto image = testing::DecodeDataUri(uri);
    ASSERT_GT(image.width, 0) << what;
    ASSERT_EQ(image.channels, 4) << what;
    bool clear = false, opaque = false;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        clear = clear || image.pixels[i] == 0;
        opaque = opaque || image.pixels[i] == 255;
    }
    EXPECT_TRUE(clear) << what << " has no transparent pixel";
    EXPECT_TRUE(opaque) << what << " has no opaque pixel";
}

class ShellWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("pinnacove-shell-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string In(const std::string& name) const { return WideToUtf8((m_dir / Utf8ToWide(name)).wstring()); }

    fs::path m_dir;
};

TEST_F(ShellWin32Test, ProgramFolderFileAndShortcutIconsArePngsWithTransparency) {
    ShellSources& shell = SystemShellSources();
    const std::string notepad = SystemFolder() + "\\notepad.exe";
    ExpectTransparentIcon(ExtractEntryIcon(shell, notepad, notepad, "executable", 48), "program");
    ExpectTransparentIcon(ExtractEntryIcon(shell, In(""), In(""), "folder", 48), "folder");
    const std::string text = In("notes.txt");
    std::ofstream(fs::path(Utf8ToWide(text))) << "hello";
    ExpectTransparentIcon(ExtractEntryIcon(shell, text, text, "file", 48), "file");

    const std::string link = In("Notepad.lnk");
    ASSERT_TRUE(CreateShortcutFile(SystemShortcutLinks(), link, notepad, "", ""));
    ExpectTransparentIcon(ExtractEntryIcon(shell, link, notepad, "shortcut", 48), "shortcut");

    // The system image list delivers its own edge, whatever size was asked.
    const auto jumbo = FileSystemIcon(shell, text, false, 49);
    ASSERT_TRUE(jumbo);
    EXPECT_EQ(testing::DecodeDataUri(*jumbo).width, 256);
    const auto small = FileSystemIcon(shell, text, false, 16);
    ASSERT_TRUE(small);
    EXPECT_EQ(testing::DecodeDataUri(*small).width, 16);
}

TEST_F(ShellWin32Test, ShellItemImagesFallBackToTheSystemIcon) {
    // Wine's image factory answers an empty 1x1 bitmap; it counts as no picture and the
    // system image list serves instead.
    const std::string text = In("doc.txt");
    std::ofstream(fs::path(Utf8ToWide(text))) << "x";
    const auto icon = ShellItemIcon(SystemShellSources(), text, 32);
    ASSERT_TRUE(icon);
    EXPECT_GE(testing::DecodeDataUri(*icon).width, 16);
    EXPECT_FALSE(ShellItemIcon(SystemShellSources(), "shell:AppsFolder\\NoSuch.App_0000!App", 32));
}

struct LinkFields {
    std::wstring target, arguments, folder;
};

LinkFields ReadLink(const std::string& path) {
    LinkFields fields;
    win32::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out())))
        return fields;
    win32::ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out())) ||
        FAILED(file->Load(Utf8ToWide(path).c_str(), STGM_READ)))
        return fields;
    wchar_t buffer[1024] = {};
    link->GetPath(buffer, 1024, nullptr, 0);
    fields.target = buffer;
    buffer[0] = 0;
    link->GetArguments(buffer, 1024);
    fields.arguments = buffer;
    buffer[0] = 0;
    link->GetWorkingDirectory(buffer, 1024);
    fields.folder = buffer;
    return fields;
}

TEST_F(ShellWin32Test, ShortcutsAreCreatedReadAndEditedWithoutClearingOptions) {
    ShortcutLinks& links = SystemShortcutLinks();
    const std::string link = In("tool.lnk");
    const std::string target = "C:\\Tools\\app.exe";
    ASSERT_TRUE(CreateShortcutFile(links, link, "  " + target + " ", " --one ", ""));
    EXPECT_EQ(links.ReadTarget(link), target);
    LinkFields fields = ReadLink(link);
    EXPECT_EQ(fields.arguments, L"--one");
    EXPECT_EQ(fields.folder, L"C:\\Tools");

    ASSERT_TRUE(UpdateShortcutOptions(links, link, "--two", " "));
    fields = ReadLink(link);
    EXPECT_EQ(fields.arguments, L"--two");
    EXPECT_EQ(fields.folder, L"C:\\Tools");
    ASSERT_TRUE(UpdateShortcutOptions(links, link, "", "D:\\Work"));
    fields = ReadLink(link);
    EXPECT_EQ(fields.arguments, L"--two");
    EXPECT_EQ(fields.folder, L"D:\\Work");
    EXPECT_EQ(links.ReadTarget(link), target);

    ASSERT_TRUE(UpdateShortcutOptions(links, In("missing.lnk"), "", ""));
    const auto missing = UpdateShortcutOptions(links, In("missing.lnk"), "-x", "");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("Failed to load shortcut " + In("missing.lnk") + ": ")) << missing.error();
    EXPECT_NE(missing.error().find("(0x"), std::string::npos) << missing.error();
    EXPECT_FALSE(links.ReadTarget(In("missing.lnk")));
    EXPECT_EQ(CreateShortcutFile(links, In("blank.lnk"), "   ", "", "").error(), "Shortcut target path is empty");
    EXPECT_FALSE(fs::exists(fs::path(Utf8ToWide(In("blank.lnk")))));

    // The cache reads a rewritten shortcut again.
    ShortcutTargetCache cache(links);
    EXPECT_EQ(cache.Target(link), target);
    ASSERT_TRUE(CreateShortcutFile(links, link, "C:\\Other\\second.exe", "", ""));
    const auto later = fs::last_write_time(fs::path(Utf8ToWide(link))) + std::chrono::seconds(5);
    fs::last_write_time(fs::path(Utf8ToWide(link)), later);
    EXPECT_EQ(cache.Target(link), "C:\\Other\\second.exe");
}

// A target whose name the ANSI code page cannot spell reads back whole: the link file's plain
// local path is ANSI (Wine keeps nothing else), so "??" would come back for these names.
TEST_F(ShellWin32Test, ShortcutTargetsOutsideTheAnsiCodePageReadBackWhole) {
    ShortcutLinks& links = SystemShortcutLinks();
    const std::string existing = In("新建 Microsoft Word 文档.docx");
    std::ofstream(fs::path(Utf8ToWide(existing))).put('\0');
    const std::string folder = In("新建文件夹");
    fs::create_directories(fs::path(Utf8ToWide(folder)));
    for (const std::string& target :
         std::vector<std::string>{existing, folder, In("Ελληνικά") + "\\Ünïcode.txt", "C:\\Tools\\app.exe"}) {
        const std::string link = In("entry.lnk");
        ASSERT_TRUE(CreateShortcutFile(links, link, target, "", "")) << target;
        EXPECT_EQ(links.ReadTarget(link), target);
    }
}

// Counts the system calls that pass through to the real shell.
class CountingShell : public ShellSources {
public:
    explicit CountingShell(ShellSources& inner) : m_inner(inner) {}
    std::optional<std::string> ShellItemImage(const std::string& p, std::uint32_t s, ShellImageFlags f) override {
        return m_inner.ShellItemImage(p, s, f);
    }
    std::optional<std::int32_t> SystemIconIndexOfPath(const std::string& p, bool f) override {
        ++pathLookUps;
        return m_inner.SystemIconIndexOfPath(p, f);
    }
    std::optional<std::int32_t> SystemIconIndexOfName(const std::string& n) override {
        ++nameLookUps;
        return m_inner.SystemIconIndexOfName(n);
    }
    std::optional<std::string> ImageListIcon(std::int32_t i, ImageListSize l) override {
        ++conversions;
        return m_inner.ImageListIcon(i, l);
    }
    std::optional<std::string> ExtractIconFile(const std::string& f, std::int32_t i, std::uint32_t s) override {
        return m_inner.ExtractIconFile(f, i, s);
    }
    std::optional<IconLocation> ShortcutIconLocation(const std::string& p) override {
        return m_inner.ShortcutIconLocation(p);
    }
    std::uint32_t ScreenDpi() override { return m_inner.ScreenDpi(); }

    int pathLookUps = 0, nameLookUps = 0, conversions = 0;

private:
    ShellSources& m_inner;
};

TEST_F(ShellWin32Test, SearchResultIconsShareOneShellLookUpPerFileType) {
    CountingShell shell(SystemShellSources());
    SearchIcons icons(shell);
    const std::string first = icons.SearchIconImage(In("a.txt"), false, 32);
    const std::string second = icons.SearchIconImage(In("B.TXT"), false, 24);
    ExpectTransparentIcon(first, "type icon");
    EXPECT_EQ(first, second);
    EXPECT_EQ(shell.nameLookUps, 1);
    EXPECT_EQ(shell.conversions, 1);
    EXPECT_EQ(shell.pathLookUps, 0);  // a type icon never asks about the file itself

    ExpectTransparentIcon(icons.SearchIconImage(In(""), true, 32), "folder");
    EXPECT_EQ(shell.pathLookUps, 1);
}

}  // namespace
}  // namespace pinnacove::icons
