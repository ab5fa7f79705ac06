#include "library/icon_shell/picture_uri_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/test_app.h"

namespace pinnacove::icons {
namespace {

namespace fs = std::filesystem;

class PictureUriCacheTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& contents) {
        const fs::path path = m_dir.path() / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        return path;
    }

    // Reads the file's text as its "URI" and counts the reads.
    std::string Get(PictureUriCache& cache, const fs::path& path) {
        return cache.Get(path, [this](const fs::path& file) -> std::optional<std::string> {
            ++m_reads;
            std::ifstream in(file, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            if (text == "unreadable") return std::nullopt;
            return "uri:" + text;
        });
    }

    pinnacove::testing::TempDir m_dir;
    int m_reads = 0;
};

TEST_F(PictureUriCacheTest, AFileIsReadAgainOnlyWhenItsSizeOrWriteTimeChangedOrItWasForgotten) {
    PictureUriCache cache;
    const fs::path path = Write("a.img", "one");
    EXPECT_EQ(Get(cache, path), "uri:one");
    EXPECT_EQ(Get(cache, path), "uri:one");
    EXPECT_EQ(m_reads, 1);

    Write("a.img", "three");  // another size
    EXPECT_EQ(Get(cache, path), "uri:three");
    EXPECT_EQ(m_reads, 2);

    // Same size, only the write time moves: read again.
    Write("a.img", "THREE");
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    EXPECT_EQ(Get(cache, path), "uri:THREE");
    EXPECT_EQ(m_reads, 3);

    // Same size and time (a rewrite within the clock's resolution): only Forget tells.
    const auto written = fs::last_write_time(path);
    Write("a.img", "three");
    fs::last_write_time(path, written);
    EXPECT_EQ(Get(cache, path), "uri:THREE");
    cache.Forget(path);
    EXPECT_EQ(Get(cache, path), "uri:three");
    EXPECT_EQ(m_reads, 4);
}

TEST_F(PictureUriCacheTest, MissingFilesFoldersAndUnreadablePicturesGiveTheEmptyTextAndKeepNothing) {
    PictureUriCache cache;
    const fs::path path = Write("a.img", "abc");
    EXPECT_EQ(Get(cache, path), "uri:abc");
    EXPECT_EQ(cache.CachedBytes(), 7u);
    fs::remove(path);
    EXPECT_EQ(Get(cache, path), "");
    EXPECT_EQ(cache.CachedBytes(), 0u);

    fs::create_directories(m_dir.path() / "folder.img");
    EXPECT_EQ(Get(cache, m_dir.path() / "folder.img"), "");

    const fs::path bad = Write("bad.img", "unreadable");
    EXPECT_EQ(Get(cache, bad), "");
    EXPECT_EQ(Get(cache, bad), "");
    EXPECT_EQ(m_reads, 3);  // abc once, the unreadable file each time
    EXPECT_EQ(cache.CachedBytes(), 0u);
}

TEST_F(PictureUriCacheTest, PastItsBudgetTheCacheStartsAfreshAndNeverHoldsOneURILargerThanIt) {
    PictureUriCache cache(12);
    const fs::path a = Write("a.img", "aaaa"), b = Write("b.img", "bbbb"), big = Write("big.img", "0123456789");
    Get(cache, a);  // 8 bytes
    EXPECT_EQ(cache.CachedBytes(), 8u);
    Get(cache, b);  // 8 more: over 12, so a is dropped
    EXPECT_EQ(cache.CachedBytes(), 8u);
    Get(cache, b);
    EXPECT_EQ(m_reads, 2);
    Get(cache, a);
    EXPECT_EQ(m_reads, 3);
    EXPECT_EQ(Get(cache, big), "uri:0123456789");  // 14 bytes: answered, not kept
    EXPECT_EQ(cache.CachedBytes(), 0u);
    Get(cache, big);
    EXPECT_EQ(m_reads, 5);
}

}  // namespace
}  // namespace pinnacove::icons
