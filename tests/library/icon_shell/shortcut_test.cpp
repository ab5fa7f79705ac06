#include <gtest/gtest.h>

#include "fakes.h"
#include "library/icon_shell/shortcut_file.h"

namespace pinnacove::icons {
namespace {

using testing::FakeLinks;

TEST(ShortcutWriting, CreateTrimsAndDefaultsTheWorkingDirectory) {
    FakeLinks links;
    ASSERT_TRUE(CreateShortcutFile(links, "C:\\e\\a.lnk", "  C:\\Tools\\app.exe ", "  ", ""));
    ASSERT_TRUE(CreateShortcutFile(links, "C:\\e\\b.lnk", "app.exe", " -v ", " D:\\work "));
    ASSERT_TRUE(CreateShortcutFile(links, "C:\\e\\c.lnk", "app.exe", "", "\t"));
    ASSERT_TRUE(CreateShortcutFile(links, "C:\\e\\d.lnk", "C:\\app.exe", "", ""));
    ASSERT_EQ(links.created.size(), 4u);
    EXPECT_EQ(links.created[0].second.target, "C:\\Tools\\app.exe");
    EXPECT_FALSE(links.created[0].second.arguments);
    EXPECT_EQ(links.created[0].second.workingDirectory, "C:\\Tools");
    EXPECT_EQ(links.created[1].second.arguments, "-v");
    EXPECT_EQ(links.created[1].second.workingDirectory, "D:\\work");
    EXPECT_FALSE(links.created[2].second.workingDirectory);  // no folder in the target
    EXPECT_EQ(links.created[3].second.workingDirectory, "C:\\");

    EXPECT_EQ(CreateShortcutFile(links, "C:\\e\\x.lnk", " \t\u3000", "", "").error(), "Shortcut target path is empty");
    EXPECT_EQ(links.created.size(), 4u);
}

TEST(ShortcutWriting, UpdateNeverClearsWhatIsLeftEmpty) {
    FakeLinks links;
    ASSERT_TRUE(UpdateShortcutOptions(links, "C:\\missing.lnk", " ", ""));
    EXPECT_TRUE(links.updated.empty());  // nothing to write: the file is not even opened
    ASSERT_TRUE(UpdateShortcutOptions(links, "C:\\a.lnk", " --flag ", ""));
    ASSERT_TRUE(UpdateShortcutOptions(links, "C:\\a.lnk", "", " C:\\w "));
    ASSERT_EQ(links.updated.size(), 2u);
    EXPECT_EQ(links.updated[0].arguments, "--flag");
    EXPECT_FALSE(links.updated[0].workingDirectory);
    EXPECT_FALSE(links.updated[1].arguments);
    EXPECT_EQ(links.updated[1].workingDirectory, "C:\\w");
}

TEST(ShortcutWriting, ParentFolders) {
    EXPECT_EQ(ParentFolderText("C:\\Tools\\app.exe"), "C:\\Tools");
    EXPECT_EQ(ParentFolderText("C:/Tools/app.exe"), "C:/Tools");
    EXPECT_EQ(ParentFolderText("C:\\app.exe"), "C:\\");
    EXPECT_EQ(ParentFolderText("\\app.exe"), "\\");
    EXPECT_FALSE(ParentFolderText("app.exe"));
    EXPECT_FALSE(ParentFolderText("C:\\"));
}

class TargetCacheTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> m_stamps;
    FakeLinks m_links;
    ShortcutTargetCache m_cache{m_links, [this](const std::string& path) {
                                    const auto found = m_stamps.find(path);
                                    return found == m_stamps.end() ? std::string() : found->second;
                                }};
};

TEST_F(TargetCacheTest, OnlyLnkPathsAreReadAndCaseFormsShareAnEntry) {
    m_links.targets["C:\\A\\App.LNK"] = "C:\\app.exe";
    m_stamps["C:\\A\\App.LNK"] = m_stamps["c:\\a\\app.lnk"] = "1000:42";
    EXPECT_EQ(m_cache.Target("C:\\A\\App.LNK"), "C:\\app.exe");
    EXPECT_EQ(m_cache.Target("c:\\a\\app.lnk"), "C:\\app.exe");
    EXPECT_EQ(m_links.reads.size(), 1u);
    EXPECT_FALSE(m_cache.Target("C:\\A\\site.url"));
    EXPECT_FALSE(m_cache.Target("C:\\A\\lnk"));
    EXPECT_EQ(m_links.reads.size(), 1u);
    EXPECT_EQ(m_cache.Size(), 1u);
}

TEST_F(TargetCacheTest, ANewStampReadsAgainAndFailuresAreRemembered) {
    m_links.targets["C:\\a.lnk"] = "C:\\one.exe";
    m_stamps["C:\\a.lnk"] = "1000:42";
    EXPECT_EQ(m_cache.Target("C:\\a.lnk"), "C:\\one.exe");
    m_links.targets["C:\\a.lnk"] = "C:\\two.exe";
    m_stamps["C:\\a.lnk"] = "2000:44";  // saved again
    EXPECT_EQ(m_cache.Target("C:\\a.lnk"), "C:\\two.exe");
    EXPECT_EQ(m_links.reads.size(), 2u);

    EXPECT_FALSE(m_cache.Target("C:\\broken.lnk"));  // no stamp: key ends in "|", still read
    EXPECT_FALSE(m_cache.Target("C:\\broken.lnk"));
    EXPECT_EQ(m_links.reads.size(), 3u);
}

TEST_F(TargetCacheTest, TheCacheEmptiesWhenANewKeyArrivesAtItsBound) {
    for (std::size_t i = 0; i < ShortcutTargetCache::kCapacity; ++i)
        m_cache.Target("C:\\s" + std::to_string(i) + ".lnk");
    EXPECT_EQ(m_cache.Size(), ShortcutTargetCache::kCapacity);
    m_links.targets["C:\\s7.lnk"] = "C:\\seven.exe";
    EXPECT_FALSE(m_cache.Target("C:\\s7.lnk"));  // present: answered from the cache
    EXPECT_EQ(m_cache.Size(), ShortcutTargetCache::kCapacity);
    EXPECT_FALSE(m_cache.Target("C:\\new.lnk"));
    EXPECT_EQ(m_cache.Size(), 1u);
    EXPECT_EQ(m_cache.Target("C:\\s7.lnk"), "C:\\seven.exe");  // read afresh after emptying
}

}  // namespace
}  // namespace pinnacove::icons
