// The kept original of a custom background, on a temporary folder: the data URI rules, which
// file a save keeps, what load answers, and clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "base/paths.h"
#include "library/image_data/base64.h"
#include "web_images/wallpapers/background_original.h"

namespace pinnacove::web_images {
namespace {

namespace fs = std::filesystem;

std::string Base64(std::string_view bytes) {
    return icons::image_data::EncodeBase64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

class BackgroundOriginalTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        m_dir = fs::temp_directory_path() / ("pinnacove-background-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(m_dir);
        m_resolve = [this](std::string_view name) -> Result<fs::path> {
            if (!m_pathError.empty()) return Err(m_pathError);
            return m_dir / std::string(name);
        };
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_dir, fs::perms::owner_all, ignored);
        fs::remove_all(m_dir, ignored);
    }
    void Put(const std::string& name, std::string_view bytes) {
        std::ofstream(m_dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::optional<std::string> Kept(const std::string& extension) {
        std::ifstream in(m_dir / ("background-original." + extension), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::optional<std::string> Load() {
        auto loaded = LoadBackgroundOriginal(m_resolve);
        EXPECT_TRUE(loaded) << loaded.error();
        return loaded ? *loaded : std::nullopt;
    }

    fs::path m_dir;
    std::string m_pathError;
    BackgroundPathResolver m_resolve;
};

TEST_F(BackgroundOriginalTest, RefusedDataUrisChangeNothing) {
    Put("background-original.png", "old");
    const std::pair<std::string, std::string> cases[] = {
        {"", "background original data URI must start with 'data:'"},
        {"data", "background original data URI must start with 'data:'"},
        {"DATA:image/png;base64,AAAA", "background original data URI must start with 'data:'"},
        {" data:image/png;base64,AAAA", "background original data URI must start with 'data:'"},
        {"data:", "background original data URI must contain a payload separator"},
        {"data:image/png;base64", "background original data URI must contain a payload separator"},
        {"data:image/png,AAAA", "background original data URI must use base64 encoding"},
        {"data:image/png;BASE64,AAAA", "background original data URI must use base64 encoding"},
        {"data:image/png;base64;x,AAAA", "background original data URI must use base64 encoding"},
        {"data:;base64,AAAA", "unsupported background original mime type: "},
        {"data:image/jpg;base64,AAAA", "unsupported background original mime type: image/jpg"},
        {"data:image/gif;base64,AAAA", "unsupported background original mime type: image/gif"},
        {"data:image/png;charset=x;base64,AAAA", "unsupported background original mime type: image/png;charset=x"},
        {"data:image/png;base64,AAA", ""},  // bad base64: the decoder's cause follows
        {"data:image/png;base64,AA AA", ""},
        {"data:image/png;base64,AA\nAA", ""},
        {"data:image/png;base64,A===", ""},
    };
    for (const auto& [uri, text] : cases) {
        auto saved = SaveBackgroundOriginal(m_resolve, uri);
        ASSERT_FALSE(saved) << uri;
        if (text.empty()) {
            EXPECT_TRUE(saved.error().starts_with("Failed to decode background original data: ")) << saved.error();
            EXPECT_GT(saved.error().size(), std::string("Failed to decode background original data: ").size());
        } else {
            EXPECT_EQ(saved.error(), text) << uri;
        }
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"background-original.png"});
    EXPECT_EQ(Kept("png"), "old");
}

TEST_F(BackgroundOriginalTest, SaveKeepsOneFileOfTheSentType) {
    struct Case {
        std::string mime;
        std::string extension;
    };
    const Case cases[] = {
        {"image/png", "png"}, {"IMAGE/JPEG", "jpg"}, {" image/webp\t", "webp"},
        {"Image/Png", "png"}, {"image/jpeg", "jpg"},
    };
    Put("background-original.jpg", "old jpg");
    Put("background-original.webp", "old webp");
    int n = 0;
    for (const Case& c : cases) {
        const std::string bytes = "picture " + std::to_string(++n) + std::string("\0\xff", 2);
        ASSERT_TRUE(SaveBackgroundOriginal(m_resolve, "data:" + c.mime + ";base64," + Base64(bytes))) << c.mime;
        EXPECT_EQ(Files(), std::vector<std::string>{"background-original." + c.extension}) << c.mime;
        EXPECT_EQ(Kept(c.extension), bytes);
    }
}

TEST_F(BackgroundOriginalTest, TheSizeLimitIsOnTheDecodedBytes) {
    const std::string exact(kBackgroundOriginalLimit, 'x');
    ASSERT_TRUE(SaveBackgroundOriginal(m_resolve, "data:image/webp;base64," + Base64(exact)));
    EXPECT_EQ(Kept("webp")->size(), kBackgroundOriginalLimit);
    auto over = SaveBackgroundOriginal(m_resolve, "data:image/png;base64," + Base64(exact + "y"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "background original exceeds the 12 MB limit");
    EXPECT_EQ(Files(), std::vector<std::string>{"background-original.webp"});
    EXPECT_EQ(Load(), "data:image/webp;base64," + Base64(exact));
}

TEST_F(BackgroundOriginalTest, LoadTakesTheFirstNonEmptyFileTypedByItsExtension) {
    EXPECT_EQ(Load(), std::nullopt);
    Put("background-original.webp", "W");
    EXPECT_EQ(Load(), "data:image/webp;base64," + Base64("W"));
    Put("background-original.jpg", "");
    EXPECT_EQ(Load(), "data:image/webp;base64," + Base64("W"));
    Put("background-original.png", "P");
    EXPECT_EQ(Load(), "data:image/png;base64," + Base64("P"));
    Put("background-original.jpg", "J");
    EXPECT_EQ(Load(), "data:image/jpeg;base64," + Base64("J"));
    // A folder where a file should be cannot be read: it is passed over.
    fs::remove(m_dir / "background-original.jpg");
    fs::create_directory(m_dir / "background-original.jpg");
    EXPECT_EQ(Load(), "data:image/png;base64," + Base64("P"));
}

TEST_F(BackgroundOriginalTest, BytesAreKeptAsSentWhateverTheyAre) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    ASSERT_TRUE(SaveBackgroundOriginal(m_resolve, "data:image/jpeg;base64," + Base64(png)));
    EXPECT_EQ(Kept("jpg"), png);
    EXPECT_EQ(Load(), "data:image/jpeg;base64," + Base64(png));
    // An empty picture is kept as an empty file, which load passes over.
    ASSERT_TRUE(SaveBackgroundOriginal(m_resolve, "data:image/png;base64,"));
    EXPECT_EQ(Files(), std::vector<std::string>{"background-original.png"});
    EXPECT_EQ(Load(), std::nullopt);
}

TEST_F(BackgroundOriginalTest, ClearRemovesEveryKeptFile) {
    ASSERT_TRUE(ClearBackgroundOriginal(m_resolve));
    Put("background-original.jpg", "J");
    Put("background-original.png", "P");
    Put("background-original.webp", "W");
    Put("unrelated.txt", "stays");
    ASSERT_TRUE(ClearBackgroundOriginal(m_resolve));
    EXPECT_EQ(Files(), std::vector<std::string>{"unrelated.txt"});
    EXPECT_EQ(Load(), std::nullopt);
}

TEST_F(BackgroundOriginalTest, FolderFailuresAreReportedWithTheirPaths) {
    m_pathError = "Failed to resolve app local data directory: no home";
    EXPECT_EQ(SaveBackgroundOriginal(m_resolve, "data:image/png;base64,AAAA").error(), m_pathError);
    EXPECT_EQ(LoadBackgroundOriginal(m_resolve).error(), m_pathError);
    EXPECT_EQ(ClearBackgroundOriginal(m_resolve).error(), m_pathError);
    // Validation comes first.
    EXPECT_EQ(SaveBackgroundOriginal(m_resolve, "nope").error(),
              "background original data URI must start with 'data:'");
    m_pathError.clear();

    // A folder in the file's place: the write and the removal fail with the path and a cause.
    fs::create_directories(m_dir / "background-original.png" / "inside");
    auto saved = SaveBackgroundOriginal(m_resolve, "data:image/png;base64,AAAA");
    ASSERT_FALSE(saved);
    const std::string target = PathToUtf8(m_dir / "background-original.png");
    EXPECT_TRUE(saved.error().starts_with("Failed to write background original " + target + ": ")) << saved.error();
    auto cleared = ClearBackgroundOriginal(m_resolve);
    ASSERT_FALSE(cleared);
    EXPECT_TRUE(cleared.error().starts_with("Failed to remove background original " + target + ": "))
        << cleared.error();
}

}  // namespace
}  // namespace pinnacove::web_images
