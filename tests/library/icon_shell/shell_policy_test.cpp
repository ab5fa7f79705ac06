#include <gtest/gtest.h>

#include "fakes.h"
#include "library/icon_shell/shell_image.h"
#include "library/icon_shell/shell_image_pixels.h"
#include "library/icons/image_list_batch.h"

namespace pinnacove::icons {
namespace {

using testing::FakeShell;
using testing::TaggedPng;

TEST(ShellPixels, ImageListsBySize) {
    const struct {
        std::uint32_t size;
        ImageListSize list;
        std::uint32_t edge;
    } cases[] = {{0, ImageListSize::kSmall, 16},       {16, ImageListSize::kSmall, 16},
                 {17, ImageListSize::kLarge, 32},      {32, ImageListSize::kLarge, 32},
                 {33, ImageListSize::kExtraLarge, 48}, {48, ImageListSize::kExtraLarge, 48},
                 {49, ImageListSize::kJumbo, 256},     {4096, ImageListSize::kJumbo, 256}};
    for (const auto& c : cases) {
        EXPECT_EQ(ImageListForSize(c.size), c.list) << c.size;
        EXPECT_EQ(ImageListEdge(ImageListForSize(c.size)), c.edge) << c.size;
    }
}

TEST(ShellPixels, BitmapsAreSwappedToRgbaAndEmptyOnesGiveNothing) {
    const std::vector<std::uint8_t> bgra = {10, 20, 30, 0, 40, 50, 60, 255};
    const auto uri = BitmapPixelsToPngDataUri(bgra, 2, 1);
    ASSERT_TRUE(uri);
    EXPECT_EQ(testing::DecodeDataUri(*uri).pixels, (std::vector<std::uint8_t>{30, 20, 10, 0, 60, 50, 40, 255}));
    // Wine's shell item images come back as a 1x1 bitmap with alpha 0: taken as empty.
    EXPECT_FALSE(BitmapPixelsToPngDataUri(std::vector<std::uint8_t>{255, 255, 255, 0}, 1, 1));
    EXPECT_FALSE(BitmapPixelsToPngDataUri(bgra, 3, 1));
}

PixelBuffer Buffer(std::int32_t w, std::int32_t h, std::vector<std::uint8_t> bytes) {
    return {w, h, std::move(bytes)};
}

TEST(ShellPixels, IconMaskRule) {
    // Two colour pixels without alpha; the mask's blue byte decides (black means opaque).
    const std::vector<std::uint8_t> colour = {1, 2, 3, 0, 4, 5, 6, 0};
    const struct {
        const char* name;
        std::optional<PixelBuffer> mask;
        std::uint8_t alpha0, alpha1;
    } cases[] = {
        {"black then white", Buffer(2, 1, {0, 0, 0, 0, 255, 255, 255, 0}), 255, 0},
        {"monochrome mask with twice the rows", Buffer(2, 2, {255, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9}), 0,
         255},
        {"missing", std::nullopt, 255, 255},
        {"other width", Buffer(1, 1, {255, 255, 255, 0}), 255, 255},
        {"fewer rows", Buffer(2, 0, {}), 255, 255},
        {"short buffer: pixels past it are opaque", Buffer(2, 1, {255, 0, 0, 0}), 0, 255},
    };
    for (const auto& c : cases) {
        PixelBuffer pixels = Buffer(2, 1, colour);
        ApplyIconMask(pixels, c.mask);
        EXPECT_EQ(pixels.bytes[3], c.alpha0) << c.name;
        EXPECT_EQ(pixels.bytes[7], c.alpha1) << c.name;
        EXPECT_EQ(pixels.bytes[0], 1) << c.name;
    }
    // Colour pixels with some alpha keep it, whatever the mask says.
    PixelBuffer withAlpha = Buffer(2, 1, {1, 2, 3, 0, 4, 5, 6, 7});
    ApplyIconMask(withAlpha, Buffer(2, 1, {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(withAlpha.bytes[3], 0);
    EXPECT_EQ(withAlpha.bytes[7], 7);
}

TEST(ShellPolicy, ShellItemIconsFallBackToTheSystemIconExceptForApplications) {
    FakeShell shell;
    shell.pathIndexes["C:\\a.txt"] = 4;
    EXPECT_EQ(ShellItemIcon(shell, "C:\\a.txt", 48), TaggedPng(4));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"item C:\\a.txt @48", "index C:\\a.txt", "list 4 48"}));

    shell.calls.clear();
    shell.pathIndexes["shell:AppsFolder\\Calc!App"] = 5;
    EXPECT_FALSE(ShellItemIcon(shell, "shell:AppsFolder\\Calc!App", 48));
    EXPECT_EQ(shell.calls.size(), 1u);
}

TEST(ShellPolicy, WithinABatchEachSystemImageIsConvertedOnce) {
    FakeShell shell;
    shell.pathIndexes["C:\\a.txt"] = 4;
    shell.pathIndexes["C:\\b.txt"] = 4;
    shell.pathIndexes["C:\\c.exe"] = 9;
    {
        const ImageListBatch batch;
        EXPECT_EQ(FileSystemIcon(shell, "C:\\a.txt", false, 72), TaggedPng(4));
        EXPECT_EQ(FileSystemIcon(shell, "C:\\b.txt", false, 72), TaggedPng(4));
        EXPECT_EQ(FileSystemIcon(shell, "C:\\c.exe", false, 72), TaggedPng(9));
        EXPECT_EQ(FileSystemIcon(shell, "C:\\a.txt", false, 16), TaggedPng(4));  // another list
        EXPECT_EQ(shell.Count("list "), 3u);
        EXPECT_EQ(shell.Count("index "), 4u);  // every path is still asked for its index
    }
    // The batch is over: the shell is asked again.
    EXPECT_EQ(FileSystemIcon(shell, "C:\\b.txt", false, 72), TaggedPng(4));
    EXPECT_EQ(shell.Count("list "), 4u);
}

TEST(ShellPolicy, EntryIconsByItemType) {
    FakeShell shell;
    shell.shellImages["C:\\doc.txt"] = TaggedPng(1);
    shell.shellImages["::{target}"] = TaggedPng(2);
    shell.iconFiles["C:\\app.exe#0"] = TaggedPng(3);
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\doc.txt", "", "file", 72), TaggedPng(1));
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\doc.txt", "", "folder", 72), TaggedPng(1));
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\doc.txt", "::{target}", "special", 72), TaggedPng(2));
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\doc.txt", "::{none}", "special", 72), TaggedPng(1));
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\app.exe", "C:\\app.exe", "executable", 72), TaggedPng(3));
    shell.calls.clear();
    EXPECT_EQ(ExtractEntryIcon(shell, "https://example.com", "https://example.com", "website", 72), "");
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\doc.txt", "", "File", 72), "");
    EXPECT_TRUE(shell.calls.empty());
}

TEST(ShellPolicy, ShortcutStagesTryEachIconFileOnceThenShellImages) {
    FakeShell shell;
    // The stored location is the target itself (other letter case) at index 0: tried once.
    shell.linkLocations["C:\\l\\app.lnk"] = {"C:\\APPS\\APP.EXE", 0};
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\l\\app.lnk", " C:\\apps\\app.exe ", "shortcut", 72), "");
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"location C:\\l\\app.lnk", "extract C:\\APPS\\APP.EXE#0 @72",
                                                     "item C:\\l\\app.lnk @72", "index C:\\l\\app.lnk",
                                                     "item C:\\apps\\app.exe @72", "index C:\\apps\\app.exe"}));

    // A location at another index keeps the target as a second candidate.
    shell.calls.clear();
    shell.linkLocations["C:\\l\\app.lnk"] = {"C:\\apps\\app.exe", 2};
    shell.iconFiles["C:\\apps\\app.exe#0"] = TaggedPng(8);
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\l\\app.lnk", "C:\\apps\\app.exe", "shortcut", 72), TaggedPng(8));
    EXPECT_EQ(shell.Count("extract"), 2u);

    // The same entry path and target are asked of the shell only once.
    shell.calls.clear();
    EXPECT_EQ(ExtractEntryIcon(shell, "C:\\x.lnk", "c:\\X.LNK", "shortcut", 72), "");
    EXPECT_EQ(shell.Count("item"), 1u);
}

}  // namespace
}  // namespace pinnacove::icons
