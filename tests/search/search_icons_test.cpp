#include <gtest/gtest.h>

#include "library/icon_shell/fakes.h"
#include "search/search_icons.h"

namespace pinnacove::icons {
namespace {

using testing::FakeShell;
using testing::TaggedPng;

TEST(RecencyCache, EvictsTheLeastRecentlyUsedAndLookUpsRenew) {
    RecencyCache<std::string, int> cache(2);
    cache.Put("a", 1);
    cache.Put("b", 2);
    EXPECT_EQ(cache.Get("a"), 1);  // renews a
    cache.Put("c", 3);             // evicts b
    EXPECT_FALSE(cache.Contains("b"));
    EXPECT_TRUE(cache.Contains("a"));
    cache.Put("a", 10);  // replacing evicts nothing
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Get("a"), 10);
    EXPECT_FALSE(cache.Get("b"));

    RecencyCache<std::string, int> none(0);
    none.Put("a", 1);
    EXPECT_EQ(none.Size(), 0u);
}

TEST(SearchIcons, FilesOfOneTypeShareOneLookUpAndOneConversion) {
    FakeShell shell;
    shell.nameIndexes["file.txt"] = 7;
    shell.nameIndexes["file"] = 2;
    SearchIcons icons(shell);
    EXPECT_EQ(icons.SearchIconImage("C:\\a.txt", false, 32), TaggedPng(7));
    EXPECT_EQ(icons.SearchIconImage("D:\\b.TXT", false, 24), TaggedPng(7));
    EXPECT_EQ(shell.Count("name"), 1u);
    EXPECT_EQ(shell.Count("list"), 1u);
    EXPECT_EQ(shell.calls.back(), "list 7 32");  // 24 and 32 both choose the large list
    EXPECT_EQ(icons.SearchIconImage("D:\\b.txt", false, 49), TaggedPng(7));
    EXPECT_EQ(shell.calls.back(), "list 7 256");  // jumbo: its own picture, same index
    EXPECT_EQ(shell.Count("name"), 1u);

    EXPECT_EQ(icons.SearchIconImage("C:\\README", false, 16), TaggedPng(2));
    EXPECT_EQ(shell.calls[shell.calls.size() - 2], "name file");
}

TEST(SearchIcons, PicturesUseCachedThumbnailsElseTheirTypeIcon) {
    FakeShell shell;
    shell.thumbnails["C:\\p\\cat.png"] = TaggedPng(50);
    shell.nameIndexes["file.png"] = 9;
    SearchIcons icons(shell);
    EXPECT_EQ(icons.SearchIconImage("C:\\p\\cat.png", false, 48), TaggedPng(50));
    EXPECT_EQ(icons.SearchIconImage("C:\\p\\CAT.png", false, 48), TaggedPng(50));
    EXPECT_EQ(shell.Count("thumb"), 1u);
    EXPECT_EQ(icons.SearchIconImage("C:\\p\\dog.png", false, 48), TaggedPng(9));
    EXPECT_EQ(icons.SearchIconImage("C:\\p\\bird.png", false, 48), TaggedPng(9));
    EXPECT_EQ(shell.Count("name file.png"), 1u);
    EXPECT_EQ(shell.Count("thumb"), 3u);  // misses are not remembered
}

TEST(SearchIcons, ShellItemsPerSizeAndApplicationsWithoutFallback) {
    FakeShell shell;
    shell.shellImages["::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"] = TaggedPng(60);
    SearchIcons icons(shell);
    EXPECT_EQ(icons.SearchIconImage("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false, 32), TaggedPng(60));
    EXPECT_EQ(icons.SearchIconImage("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false, 24), TaggedPng(60));
    EXPECT_EQ(icons.ShellImageEntries(), 2u);

    shell.pathIndexes["shell:AppsFolder\\Calc!App"] = 3;
    EXPECT_EQ(icons.SearchIconImage("shell:AppsFolder\\Calc!App", false, 32), "");
    EXPECT_EQ(shell.Count("index"), 0u);

    // Folders and programs ask about the real path, cached by it.
    shell.pathIndexes["C:\\Games"] = 4;
    EXPECT_EQ(icons.SearchIconImage("C:\\Games", true, 32), TaggedPng(4));
    EXPECT_EQ(icons.SearchIconImage("c:\\games", true, 32), TaggedPng(4));
    EXPECT_EQ(shell.Count("index C:\\Games dir"), 1u);
}

TEST(SearchIcons, TheShellImageCacheEvictsTheOldestEntry) {
    FakeShell shell;
    for (int i = 0; i <= 256; ++i) shell.shellImages["shell:AppsFolder\\App" + std::to_string(i)] = TaggedPng(1);
    SearchIcons icons(shell);
    for (int i = 0; i < 256; ++i) icons.SearchIconImage("shell:AppsFolder\\App" + std::to_string(i), false, 32);
    icons.SearchIconImage("shell:AppsFolder\\App0", false, 32);  // renews App0
    icons.SearchIconImage("shell:AppsFolder\\App256", false, 32);
    EXPECT_EQ(icons.ShellImageEntries(), 256u);
    const auto before = shell.Count("item");
    icons.SearchIconImage("shell:AppsFolder\\App0", false, 32);
    EXPECT_EQ(shell.Count("item"), before);  // still cached
    icons.SearchIconImage("shell:AppsFolder\\App1", false, 32);
    EXPECT_EQ(shell.Count("item"), before + 1);  // App1 was the oldest and went
}

TEST(SearchIcons, RequestListsKeepTheFirstFormOfEachPath) {
    const std::vector<SearchIconRequestPath> requests = {
        {"C:\\Data\\A.txt", false}, {" c:\\data\\a.TXT ", true}, {" \t ", false}, {" D:\\x ", true}};
    EXPECT_EQ(DedupeTrimmedPaths(requests),
              (std::vector<SearchIconRequestPath>{{"C:\\Data\\A.txt", false}, {"D:\\x", true}}));
}

}  // namespace
}  // namespace pinnacove::icons
