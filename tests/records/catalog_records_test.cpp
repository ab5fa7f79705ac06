// The launcher catalogue configuration from the page.
#include "records/catalog_records.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;
using testing::ValueError;

TEST(CatalogConfigReading, DefaultsInBothForms) {
    const LauncherCatalogConfig defaults;
    EXPECT_TRUE(defaults.includeFolders);
    EXPECT_TRUE(defaults.includeRegisteredApps);
    EXPECT_EQ(testing::MustReadValue<LauncherCatalogConfig>(json::object()), defaults);
    EXPECT_EQ(testing::MustReadValue<LauncherCatalogConfig>(json::array()), defaults);

    LauncherCatalogConfig prefix;
    prefix.extensions = {".lnk"};
    EXPECT_EQ(testing::MustReadValue<LauncherCatalogConfig>({json::array(), {".lnk"}}), prefix);
}

TEST(CatalogConfigReading, FoldersInEitherForm) {
    const auto config = testing::MustReadValue<LauncherCatalogConfig>(
        {{"folders", json::array({{{"path", "C:\\A"}}, {"C:\\B", 0, false}, {"C:\\C"}})},
         {"extensions", {".exe", ".lnk"}},
         {"includeFolders", false}});
    const std::vector<CatalogFolderConfig> folders{{"C:\\A", 2, true}, {"C:\\B", 0, false}, {"C:\\C", 2, true}};
    EXPECT_EQ(config.folders, folders);
    EXPECT_EQ(config.extensions, (std::vector<std::string>{".exe", ".lnk"}));
    EXPECT_FALSE(config.includeFolders);
    EXPECT_TRUE(config.includeRegisteredApps);
    EXPECT_EQ(
        testing::MustReadValue<CatalogFolderConfig>({{"path", "p"}, {"maxDepth", 18446744073709551615ull}}).maxDepth,
        18446744073709551615ull);
}

TEST(CatalogConfigReading, Failures) {
    const struct {
        json value;
        std::string error;
    } cases[] = {
        {{{"folders", json::array({{{"maxDepth", 1}}})}}, "missing field `path`"},
        {{{"folders", json::array({{{"path", "p"}, {"maxDepth", -1}}})}}, "invalid value: integer `-1`, expected u64"},
        {{{"folders", json::array({{{"path", "p"}, {"maxDepth", 1.5}}})}},
         "invalid type: floating point `1.5`, expected u64"},
        {{{"folders", json::array({json::array()})}},
         "invalid length 0, expected struct CatalogFolderConfig with 3 elements"},
        {{{"includeFolders", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
        {{{"extensions", {".exe", 1}}}, "invalid type: integer `1`, expected a string"},
        {{json::array(), json::array(), true, true, 1}, "invalid length 5, expected fewer elements in array"},
        {"x", "invalid type: string \"x\", expected struct LauncherCatalogConfig"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueError<LauncherCatalogConfig>(c.value), c.error) << c.value.dump();
}

}  // namespace
}  // namespace pinnacove::records
