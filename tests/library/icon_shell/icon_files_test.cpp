#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "library/icon_shell/icon_files.h"
#include "library/image_data/base64.h"
#include "library/image_data/image_format.h"
#include "support/test_app.h"
#include "test_pictures.h"

namespace pinnacove::icons {
namespace {

namespace fs = std::filesystem;
using testing::BytesOfDataUri;
using testing::DecodeDataUri;
using testing::TaggedPng;

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void WriteText(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<std::uint8_t> SolidPng(std::uint32_t width, std::uint32_t height) {
    return *image_data::EncodePngRgba8(std::vector<std::uint8_t>(std::size_t(width) * height * 4, 200), width, height);
}

class IconFilesTest : public ::testing::Test {
protected:
    fs::path Scratch(const std::string& name) { return m_app.localAppData() / name; }

    ::pinnacove::testing::TestApp m_app;
    testing::FakeShell m_shell;
    testing::FakeLinks m_links;
    IconFiles m_files{m_shell, m_links};
};

TEST(IconCachePaths, KindsNameTheirFolders) {
    EXPECT_EQ(IconImagePath(IconKind::kLibrary, "0f9c"), "icons/library/0f9c.img");
    EXPECT_EQ(IconImagePath(IconKind::kDesktop, "k"), "icons/desktop/k.img");
    EXPECT_EQ(IconImagePath(IconKind::kCustomApp, "k"), "icons/customapp/k.img");
}

TEST(IconCachePaths, EntryIconSizesFollowTheScreenDpi) {
    const struct {
        std::uint32_t dpi, plain, special;
    } cases[] = {{96, 72, 512}, {120, 90, 640}, {144, 108, 768}, {72, 72, 512}, {0, 72, 512}, {97, 73, 517}};
    for (const auto& c : cases) {
        EXPECT_EQ(EntryIconSize("file", c.dpi), c.plain) << c.dpi;
        EXPECT_EQ(EntryIconSize("special", c.dpi), c.special) << c.dpi;
    }
}

TEST(IconCachePaths, DecodeIconBase64IgnoresTheMediaType) {
    EXPECT_TRUE(image_data::DecodeIconBase64("")->empty());
    EXPECT_EQ(image_data::DecodeIconBase64("R0lGODlh").error(), "Invalid data URI for icon data");
    EXPECT_EQ(*image_data::DecodeIconBase64("anything at all,R0lGODlh"),
              std::vector<std::uint8_t>({'G', 'I', 'F', '8', '9', 'a'}));
    EXPECT_EQ(*image_data::DecodeIconBase64(",AA=="), std::vector<std::uint8_t>{0});
    const auto bad = image_data::DecodeIconBase64("data:image/png;base64,AB");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().starts_with("Failed to decode icon base64 data: ")) << bad.error();
}

TEST_F(IconFilesTest, EveryAcceptedFormatIsStoredByteForByteAndReadBackWithItsType) {
    for (const auto& picture : testing::PicturesInEveryFormat()) {
        const auto stored =
            m_files.StoreIconImage(m_app.handle(), picture.bytes, "key-" + picture.name, IconKind::kLibrary);
        ASSERT_TRUE(stored) << picture.name << ": " << stored.error();
        EXPECT_EQ(*stored, "icons/library/key-" + picture.name + ".img");
        const fs::path file = m_app.dataDir() / "icons" / "library" / ("key-" + picture.name + ".img");
        EXPECT_EQ(ReadFile(file), picture.bytes) << picture.name;
        const std::string uri = m_files.ReadImageDataUri(file.string());
        EXPECT_TRUE(uri.starts_with("data:" + picture.mime + ";base64,")) << picture.name << " " << uri.substr(0, 30);
        EXPECT_EQ(BytesOfDataUri(uri), picture.bytes);

        // As a custom icon file, the picture is stored as it is, and previewed with its type.
        const fs::path custom = Scratch("custom." + picture.name);
        WriteFile(custom, picture.bytes);
        const auto source = m_files.GetCustomIconSource(custom.string());
        ASSERT_TRUE(source) << picture.name << ": " << source.error();
        EXPECT_EQ(*source, uri);
        ASSERT_TRUE(
            m_files.StoreCustomIconFile(m_app.handle(), custom.string(), "c-" + picture.name, IconKind::kDesktop));
        EXPECT_EQ(ReadFile(m_app.dataDir() / "icons" / "desktop" / ("c-" + picture.name + ".img")), picture.bytes);
    }
}

TEST_F(IconFilesTest, StoringRefusesWhatIsNotAnAcceptedReadablePicture) {
    const auto handle = m_app.handle();
    const std::vector<std::uint8_t> svg = {'<', 's', 'v', 'g', '/', '>'};
    EXPECT_EQ(m_files.StoreIconImage(handle, svg, "k", IconKind::kLibrary).error(), "Icon image data is not supported");
    EXPECT_EQ(m_files.StoreIconImage(handle, {}, "k", IconKind::kLibrary).error(), "Icon image data is not supported");
    EXPECT_EQ(m_files.StoreIconDataUri(handle, "", "k", IconKind::kLibrary).error(),
              "Icon image data is not supported");
    auto truncated = SolidPng(8, 8);
    truncated.resize(30);
    const auto broken = m_files.StoreIconImage(handle, truncated, "k", IconKind::kLibrary);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("Icon image data could not be decoded: ")) << broken.error();
    EXPECT_FALSE(fs::exists(m_app.dataDir() / "icons" / "library" / "k.img"));

    // A key never leads out of the cache folder.
    for (const std::string key : {"../escape", "a/b", "a\\b", "..", "", "c:x"}) {
        const auto stored = m_files.StoreIconImage(handle, SolidPng(1, 1), key, IconKind::kLibrary);
        EXPECT_FALSE(stored) << key;
    }
    EXPECT_FALSE(fs::exists(m_app.dataDir() / "icons" / "escape.img"));
}

TEST_F(IconFilesTest, ReadingADataUriTakesTheWholeFileWhateverItsSize) {
    // Sizes around the first read and its doublings; the bytes after the signature are not
    // examined (the cache is read without decoding).
    const std::vector<std::uint8_t> signature = BytesOfDataUri(TaggedPng(7));
    for (const std::size_t size :
         {signature.size(), std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, std::size_t{300000}}) {
        std::vector<std::uint8_t> bytes = signature;
        for (std::size_t i = bytes.size(); i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 31));
        const fs::path file = Scratch("sized.img");
        WriteFile(file, bytes);
        const std::string uri = m_files.ReadImageDataUri(file.string());
        EXPECT_TRUE(uri.starts_with("data:image/png;base64,")) << size;
        EXPECT_EQ(BytesOfDataUri(uri), bytes) << size;
    }
    EXPECT_EQ(m_files.ReadImageDataUri(Scratch("missing.img").string()), "");
    fs::create_directories(Scratch("folder.img"));
    EXPECT_EQ(m_files.ReadImageDataUri(Scratch("folder.img").string()), "");
}

TEST_F(IconFilesTest, TheSameKeyStoredTwiceKeepsTheSecondPicture) {
    const auto handle = m_app.handle();
    const fs::path file = m_app.dataDir() / "icons/library/k.img";
    ASSERT_TRUE(m_files.StoreIconDataUri(handle, TaggedPng(1), "k", IconKind::kLibrary));
    EXPECT_EQ(BytesOfDataUri(m_files.ReadImageDataUri(file.string())), BytesOfDataUri(TaggedPng(1)));
    // Rewritten at once with a picture of the same size: the kept data URI must not outlive it.
    ASSERT_TRUE(m_files.StoreIconDataUri(handle, TaggedPng(2), "k", IconKind::kLibrary));
    EXPECT_EQ(ReadFile(file), BytesOfDataUri(TaggedPng(2)));
    EXPECT_EQ(BytesOfDataUri(m_files.ReadImageDataUri(file.string())), BytesOfDataUri(TaggedPng(2)));
}

TEST_F(IconFilesTest, PicturesAreFittedIntoTheSquareKeepingTheirAspect) {
    const fs::path wide = Scratch("wide.png");
    WriteFile(wide, SolidPng(1000, 500));
    const auto fitted = m_files.ImageFilePngDataUri(wide.string(), 72);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(DecodeDataUri(*fitted).width, 72);
    EXPECT_EQ(DecodeDataUri(*fitted).height, 36);

    const fs::path exact = Scratch("exact.png");
    WriteFile(exact, SolidPng(72, 72));
    EXPECT_EQ(BytesOfDataUri(m_files.GetDragPreviewIcon(exact.string(), 72)).size() > 0, true);
    EXPECT_EQ(DecodeDataUri(m_files.GetDragPreviewIcon(exact.string(), 72)).width, 72);
    const fs::path small = Scratch("small.png");
    WriteFile(small, SolidPng(16, 16));
    EXPECT_EQ(DecodeDataUri(m_files.GetDragPreviewIcon(small.string(), 72)).width, 72);
}

TEST_F(IconFilesTest, ShortcutEntriesShowTheirPictureTargetElseTheShellIcon) {
    const auto handle = m_app.handle();
    const fs::path photo = Scratch("photo.JPG");
    const auto jpeg = testing::PicturesInEveryFormat()[1].bytes;
    WriteFile(photo, jpeg);
    const EntryProfile shortcut{"photo", "C:\\links\\photo.lnk", " " + photo.string() + " ", "shortcut"};
    m_shell.linkLocations["C:\\links\\photo.lnk"] = {"C:\\Windows\\shell32.dll", 3};
    m_shell.iconFiles["C:\\Windows\\shell32.dll#3"] = TaggedPng(33);

    auto stored = m_files.RenderEntryIcon(handle, shortcut, "s", IconKind::kLibrary);
    ASSERT_TRUE(stored) << stored.error();
    const auto icon = image_data::DecodeImage(ReadFile(m_app.dataDir() / *stored));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 72);  // the 4x2 JPEG fitted at 72 x 96 / 96
    EXPECT_EQ(icon->height, 36);
    EXPECT_EQ(m_shell.Count("extract"), 0u);

    // An undecodable picture falls back to the shell's icon for the shortcut.
    WriteText(photo, "\xFF\xD8\xFF not really a jpeg");
    stored = m_files.RenderEntryIcon(handle, shortcut, "s", IconKind::kLibrary);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(ReadFile(m_app.dataDir() / *stored), BytesOfDataUri(TaggedPng(33)));
}

TEST_F(IconFilesTest, InternetShortcutsWithAnIcoIconFileShowThatIconFitted) {
    const auto ico = testing::PicturesInEveryFormat()[6].bytes;
    const fs::path icoFile = Scratch("site.ico");
    WriteFile(icoFile, ico);
    const fs::path url = Scratch("site.url");
    WriteText(url,
              "[InternetShortcut]\r\nURL=https://example.com/\r\nIconFile=" + icoFile.string() + "\r\nIconIndex=0\r\n");
    const EntryProfile profile{"site", url.string(), "https://example.com/", "shortcut"};
    auto stored = m_files.RenderEntryIcon(m_app.handle(), profile, "u", IconKind::kLibrary);
    ASSERT_TRUE(stored) << stored.error();
    ASSERT_FALSE(stored->empty());
    const auto icon = image_data::DecodeImage(ReadFile(m_app.dataDir() / *stored));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 72);
    EXPECT_EQ(m_shell.Count("extract"), 0u);
}

TEST_F(IconFilesTest, NoPictureLeavesTheExistingFileAlone) {
    const auto handle = m_app.handle();
    ASSERT_TRUE(m_files.StoreIconDataUri(handle, TaggedPng(5), "keep", IconKind::kLibrary));
    const EntryProfile website{"site", "https://example.com", "https://example.com", "website"};
    auto stored = m_files.RenderEntryIcon(handle, website, "keep", IconKind::kLibrary);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "");
    EXPECT_EQ(ReadFile(m_app.dataDir() / "icons/library/keep.img"), BytesOfDataUri(TaggedPng(5)));
}

TEST_F(IconFilesTest, RenderedIconsUseTheScaledSizeAndSpecialItemsOnlyTheShellItem) {
    m_shell.dpi = 144;
    m_shell.iconFiles["C:\\apps\\tool.exe#0"] = TaggedPng(7);
    const EntryProfile program{"tool", "C:\\apps\\tool.exe", "C:\\apps\\tool.exe", "executable"};
    ASSERT_TRUE(m_files.RenderEntryIcon(m_app.handle(), program, "p", IconKind::kLibrary));
    EXPECT_EQ(m_shell.calls.front(), "extract C:\\apps\\tool.exe#0 @108");

    m_shell.calls.clear();
    const EntryProfile special{"Recycle", "::{645ff040-5081-101b-9f08-00aa002f954e}", "", "special"};
    auto stored = m_files.RenderEntryIcon(m_app.handle(), special, "r", IconKind::kLibrary);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "");
    ASSERT_FALSE(m_shell.calls.empty());
    EXPECT_EQ(m_shell.calls.front(), "item ::{645ff040-5081-101b-9f08-00aa002f954e} @768");
    EXPECT_EQ(m_shell.Count("extract"), 0u);
}

TEST_F(IconFilesTest, CustomIconsThatAreNotPicturesTakeTheShellIconOfTheFile) {
    const auto handle = m_app.handle();
    const fs::path svg = Scratch("drawing.svg");
    WriteText(svg, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    m_shell.shellImages[svg.string()] = TaggedPng(9);
    auto stored = m_files.StoreCustomIconFile(handle, svg.string(), "svg", IconKind::kLibrary);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(ReadFile(m_app.dataDir() / *stored), BytesOfDataUri(TaggedPng(9)));

    const fs::path unknown = Scratch("data.bin");
    WriteText(unknown, "xyz");
    EXPECT_EQ(m_files.StoreCustomIconFile(handle, unknown.string(), "u", IconKind::kLibrary).error(),
              "Failed to extract an icon from the custom icon file");
    EXPECT_EQ(m_files.GetCustomIconSource(unknown.string()).error(), "Custom icon could not be extracted");

    const fs::path dotted = Scratch(".hidden");
    WriteText(dotted, "xyz");
    EXPECT_EQ(m_files.StoreCustomIconFile(handle, dotted.string(), "d", IconKind::kLibrary).error(),
              "Custom icon file does not exist or is not supported");

    for (const auto& path : {m_app.localAppData().string(), Scratch("missing.png").string()}) {
        EXPECT_EQ(m_files.StoreCustomIconFile(handle, path, "f", IconKind::kLibrary).error(),
                  "Custom icon path does not point to a file");
        EXPECT_EQ(m_files.GetCustomIconSource(path).error(), "Custom icon path does not point to a file");
    }
}

TEST_F(IconFilesTest, DragPreviewsChooseTheItemTypeOfThePath) {
    EXPECT_EQ(m_files.GetDragPreviewIcon(Scratch("missing.txt").string(), 32), "");
    // Without the "shell:" prefix an Applications-folder name is a path, and it does not exist.
    EXPECT_EQ(m_files.GetDragPreviewIcon("AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", 32), "");
    EXPECT_EQ(m_files.GetDragPreviewIcon("shell:AppsFolder\\", 32), "");
    m_shell.shellImages["::{4234d49b-0245-4df3-b780-3893943456e1}\\Calc!App"] = TaggedPng(11);
    EXPECT_EQ(m_files.GetDragPreviewIcon("shell:AppsFolder\\Calc!App", 32), TaggedPng(11));

    const fs::path folder = Scratch("folder.lnk");  // a folder whose name ends in .lnk
    fs::create_directory(folder);
    m_shell.calls.clear();
    m_files.GetDragPreviewIcon(folder.string(), 32);
    EXPECT_EQ(m_links.reads, std::vector<std::string>{folder.string()});  // read as a shortcut

    const fs::path program = Scratch("Tool.EXE");
    WriteText(program, "MZ");
    m_shell.iconFiles[program.string() + "#0"] = TaggedPng(12);
    EXPECT_EQ(m_files.GetDragPreviewIcon(program.string(), 48), TaggedPng(12));
}

}  // namespace
}  // namespace pinnacove::icons
