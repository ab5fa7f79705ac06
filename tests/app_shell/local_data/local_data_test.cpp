#include <fstream>

#include <gtest/gtest.h>

#include "app_shell/local_data/local_data.h"
#include "base/paths.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

namespace fs = std::filesystem;

TEST(LocalData, FirstCallCreatesTheFolderAndTheNamesParents) {
    testing::TestApp app;
    ASSERT_FALSE(fs::exists(app.dataDir()));

    auto dir = local_data::AppLocalDataDir(app.handle());
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, app.dataDir());
    EXPECT_TRUE(fs::is_directory(*dir));

    auto path = local_data::ScopedAppLocalDataPath(app.handle(), "icons/library/0/a.png");
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, app.dataDir() / "icons" / "library" / "0" / "a.png");
    EXPECT_TRUE(fs::is_directory(app.dataDir() / "icons" / "library" / "0"));
    EXPECT_FALSE(fs::exists(*path));

    // Again: existing folders are success.
    EXPECT_TRUE(local_data::ScopedAppLocalDataPath(app.handle(), "icons/library/0/a.png"));
}

TEST(LocalData, AFileWhereTheFolderBelongsFailsWithTheFolderNamed) {
    testing::TestApp app;
    std::ofstream(app.dataDir()) << "in the way";
    auto dir = local_data::AppLocalDataDir(app.handle());
    ASSERT_FALSE(dir);
    const std::string prefix = "Failed to create app local data directory " + PathToUtf8(app.dataDir()) + ": ";
    EXPECT_EQ(dir.error().rfind(prefix, 0), 0u) << dir.error();
    EXPECT_GT(dir.error().size(), prefix.size());
}

TEST(LocalData, AFileWhereAParentBelongsNamesTheParent) {
    testing::TestApp app;
    ASSERT_TRUE(local_data::AppLocalDataDir(app.handle()));
    std::ofstream(app.dataDir() / "icons") << "in the way";
    auto path = local_data::ScopedAppLocalDataPath(app.handle(), "icons/a.png");
    ASSERT_FALSE(path);
    const std::string prefix =
        "Failed to create scoped app local data parent directory " + PathToUtf8(app.dataDir() / "icons") + ": ";
    EXPECT_EQ(path.error().rfind(prefix, 0), 0u) << path.error();
}

TEST(LocalData, AnUnresolvableFolderIsReported) {
    testing::TestApp app({.pathError = "unknown path"});
    auto dir = local_data::ScopedAppLocalDataPath(app.handle(), "app_state.db");
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error(), "Failed to resolve app local data directory: unknown path");
}

TEST(LocalData, APathWithoutParentNeedsNothing) {
    EXPECT_TRUE(local_data::CreateScopedParentDirectory("name"));
}

}  // namespace
}  // namespace pinnacove
