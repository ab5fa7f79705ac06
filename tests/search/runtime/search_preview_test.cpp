// The preview on temporary files: the image limit at exactly 8 MiB, text snippets with their
// truncation flag, NULs and invalid UTF-8, folders with an image name, shell locations.
#include "search/runtime/search_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/paths.h"

namespace pinnacove::search {
namespace {
namespace fs = std::filesystem;

class SearchPreviewTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_dir.path() / PathFromUtf8(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return PathToUtf8(path);
    }
    std::string Folder(const std::string& name) {
        const fs::path path = m_dir.path() / PathFromUtf8(name);
        fs::create_directories(path);
        return PathToUtf8(path);
    }
    // A folder of its own under the system's temporary folder, removed afterwards.
    struct Dir {
        Dir() : root(fs::temp_directory_path() / ("pinnacove-preview-" + std::to_string(std::random_device{}()))) {
            fs::create_directories(root);
        }
        ~Dir() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
        const fs::path& path() const { return root; }
        fs::path root;
    } m_dir;
};

TEST_F(SearchPreviewTest, ImagesUpToExactly8MiBAreEmbedded) {
    const auto exact = GetSearchPreview(Write("exact.PNG", std::string(8388608, 'p')));
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(exact->kind, SearchPreviewKind::kImage);
    EXPECT_EQ(exact->extension, "png");
    EXPECT_EQ(exact->size, 8388608u);
    ASSERT_TRUE(exact->imageDataUrl);
    EXPECT_TRUE(exact->imageDataUrl->starts_with("data:image/png;base64,cHBw"));
    EXPECT_EQ(exact->imageDataUrl->size(), std::string("data:image/png;base64,").size() + 8388608 / 3 * 4 + 4);

    const auto over = GetSearchPreview(Write("over.jpg", std::string(8388609, 'p')));
    ASSERT_TRUE(over) << over.error();
    EXPECT_EQ(over->kind, SearchPreviewKind::kInfo);
    EXPECT_EQ(over->mimeType, "image/jpeg");
    EXPECT_FALSE(over->imageDataUrl);
}

TEST_F(SearchPreviewTest, TextSnippets) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string snippet;
        bool truncated;
    };
    const std::string big(40000, 'a');
    // The cut of step 4: 32,768 invalid bytes decode to three times as many, cut to whole characters.
    const std::string invalid(32768, '\xFF');
    std::string cut;
    for (int i = 0; i < 32768 / 3; ++i) cut += "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ten.txt", "0123456789", "0123456789", false},
        {"big.log", big, std::string(32768, 'a'), true},
        {"empty.md", "", "", false},
        {"zeros.json", std::string("a\0b\0\0c", 6), "abc", false},
        {"bad.ts", "ok\xC3(\xE2\x82x\xF0\x9F\x98", "ok\xEF\xBF\xBD(\xEF\xBF\xBDx\xEF\xBF\xBD", false},
        {"grow.txt", invalid, cut, false},
    };
    for (const Case& c : cases) {
        const auto preview = GetSearchPreview(Write(c.name, c.bytes));
        ASSERT_TRUE(preview) << preview.error();
        EXPECT_EQ(preview->kind, SearchPreviewKind::kText) << c.name;
        EXPECT_EQ(preview->mimeType, "text/plain; charset=utf-8");
        EXPECT_EQ(preview->textSnippet, c.snippet) << c.name;
        EXPECT_EQ(preview->textTruncated, c.truncated) << c.name;
    }
}

TEST_F(SearchPreviewTest, FoldersFilesOfOtherTypesAndNames) {
    const auto folder = GetSearchPreview(Folder("x.png"));
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(folder->kind, SearchPreviewKind::kInfo);
    EXPECT_TRUE(folder->isDirectory);
    EXPECT_FALSE(folder->size);
    EXPECT_EQ(folder->mimeType, "image/png");
    EXPECT_EQ(folder->name, "x.png");
    EXPECT_TRUE(folder->modifiedAt);

    const auto exe = GetSearchPreview("  " + Write("tool.EXE", "MZ") + " ");
    ASSERT_TRUE(exe) << exe.error();
    EXPECT_EQ(exe->kind, SearchPreviewKind::kInfo);
    EXPECT_EQ(exe->extension, "exe");
    EXPECT_FALSE(exe->mimeType);
    EXPECT_EQ(exe->size, 2u);
    EXPECT_EQ(exe->name, "tool.EXE");

    const auto dotted = GetSearchPreview(Write(".bashrc", "x"));
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->extension, "");
    const auto accented = GetSearchPreview(Write("note.TÄT", "x"));
    ASSERT_TRUE(accented);
    EXPECT_EQ(accented->extension, "tÄt");
}

TEST_F(SearchPreviewTest, ShellLocationsBlankAndMissingPaths) {
    struct Case {
        const char* path;
        const char* name;
    };
    for (const Case c : {Case{"SHELL:AppsFolder\\Microsoft.Edge", "Microsoft.Edge"},
                         Case{"shell:Downloads", "shell:Downloads"}, Case{"shell:a/b/", "shell:a/b/"}}) {
        const auto preview = GetSearchPreview(c.path);
        ASSERT_TRUE(preview) << preview.error();
        EXPECT_EQ(preview->name, c.name);
        EXPECT_EQ(preview->kind, SearchPreviewKind::kInfo);
        EXPECT_FALSE(preview->modifiedAt);
    }
    const auto blank = GetSearchPreview(" \t ");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), "Preview path cannot be empty");

    const std::string missing = PathToUtf8(m_dir.path() / "gone.txt");
    const auto gone = GetSearchPreview(missing);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().starts_with("Failed to read preview metadata " + missing + ": ")) << gone.error();
}

TEST_F(SearchPreviewTest, JsonKeepsTheFieldOrderAndNulls) {
    SearchPreview preview;
    preview.path = "shell:x";
    preview.name = "shell:x";
    EXPECT_EQ(SearchPreviewJson(preview),
              R"({"path":"shell:x","name":"shell:x","extension":"","kind":"info","isDirectory":false,"size":null,)"
              R"("modifiedAt":null,"mimeType":null,"imageDataUrl":null,"textSnippet":null,"textTruncated":false})");
}

}  // namespace
}  // namespace pinnacove::search
