#include "ai/icon_categories.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <string>

#include "library/layout_db/layout_db.h"
#include "main/dispatcher.h"
#include "support/test_app.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;

std::vector<std::string> Names(const std::vector<records::IconCategoryEntry>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.name);
    return names;
}

TEST(IconCategories, BuiltinTableHoldsItsRowsInOrder) {
    const auto table = BuiltinIconCategories().entries;
    ASSERT_EQ(table.size(), 163u);
    EXPECT_EQ(table.front(), (records::IconCategoryEntry{"Chrome", "浏览器"}));
    EXPECT_EQ(table[13], (records::IconCategoryEntry{"Visual Studio Code", "开发工具"}));
    EXPECT_EQ(table[160], (records::IconCategoryEntry{"PicGo", "实用工具"}));
    EXPECT_EQ(table.back(), (records::IconCategoryEntry{"Oopz", "社交通讯"}));
}

TEST(IconCategories, BuiltinTableHasItsCategoryBlocks) {
    const auto table = BuiltinIconCategories().entries;
    // Runs of one category in table order: the two social rows at the end stand apart.
    std::vector<std::pair<std::string, int>> runs;
    for (const auto& row : table) {
        if (runs.empty() || runs.back().first != row.category) runs.push_back({row.category, 0});
        ++runs.back().second;
    }
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, int>>{{"浏览器", 13},
                                                              {"开发工具", 40},
                                                              {"办公文档", 18},
                                                              {"社交通讯", 19},
                                                              {"影音媒体", 17},
                                                              {"游戏娱乐", 11},
                                                              {"设计创作", 13},
                                                              {"系统工具", 17},
                                                              {"实用工具", 13},
                                                              {"社交通讯", 2}}));
    std::set<std::string> names;
    for (const auto& row : table) names.insert(row.name);
    EXPECT_EQ(names.size(), 163u);
    EXPECT_EQ(table[52].name, "Termius");
    EXPECT_EQ(table[71].name, "WeChat");
    EXPECT_EQ(table[147].name, "腾讯电脑管家");
    EXPECT_EQ(table[161].name, "KOOK");
}

TEST(IconCategories, UnusableStoredEditsFallBackToTheBuiltinTable) {
    for (const char* stored : {"not json", "[1,2]", "42", "{\"entries\":5}", "{}"}) {
        EXPECT_EQ(MergeIconCategories(std::string(stored)), BuiltinIconCategories().entries) << stored;
    }
    EXPECT_EQ(MergeIconCategories(std::nullopt), BuiltinIconCategories().entries);
}

TEST(IconCategories, EditsDeleteOverrideAndAppendByAsciiCaseOnly) {
    const json edits = {
        {"entries",
         {{{"name", "chrome"}, {"category", " 工具 "}},
          {{"name", "\u3000"}, {"category", "x"}},
          {{"name", "Blank"}, {"category", 5}},
          {{"name", "Mine"}, {"category", "A"}},
          {{"name", "MINE"}, {"category", "B"}},
          "not an object"}},
        {"deletedBuiltinNames", {"EDGE", "ＱＱ", "Nothing", 7, " Firefox "}},
    };
    const auto merged = MergeIconCategories(edits.dump());
    const auto names = Names(merged);
    auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_FALSE(has("Chrome"));
    EXPECT_TRUE(has("Google Chrome"));
    EXPECT_FALSE(has("Edge"));
    EXPECT_TRUE(has("Microsoft Edge"));
    EXPECT_FALSE(has("Firefox"));
    EXPECT_TRUE(has("QQ"));  // full-width letters are other characters
    EXPECT_FALSE(has("Blank"));
    ASSERT_EQ(merged.size(), 163u - 3 + 2);
    EXPECT_EQ(merged[merged.size() - 2], (records::IconCategoryEntry{"chrome", "工具"}));
    EXPECT_EQ(merged.back(), (records::IconCategoryEntry{"MINE", "B"}));
}

TEST(IconCategories, TheLimitCutsTheLastUserEntries) {
    json entries = json::array();
    for (int i = 0; i < 200; ++i) entries.push_back({{"name", "app " + std::to_string(i)}, {"category", "c"}});
    const auto merged = MergeIconCategories(json{{"entries", entries}}.dump());
    ASSERT_EQ(merged.size(), 300u);
    EXPECT_EQ(merged.back().name, "app 136");
}

TEST(IconCategories, DeletedNamesNeverRemoveUserEntries) {
    const json edits = {{"entries", {{{"name", "Own"}, {"category", "c"}}}},
                        {"deletedBuiltinNames", {"own", "chrome"}}};
    const auto merged = MergeIconCategories(edits.dump());
    ASSERT_EQ(merged.size(), 163u);
    EXPECT_EQ(merged.back(), (records::IconCategoryEntry{"Own", "c"}));
    EXPECT_EQ(merged.front().name, "Google Chrome");
}

TEST(IconCategories, CategorizeKeepsTheListingOrderAndLooksNamesUpInUnicodeCase) {
    const std::vector<records::IconCategoryEntry> knowledge = {{"Chrome", "浏览器"}, {"VS Code", "开发"},
                                                               {"ÄPFEL", "Obst"},    {"QQ", "社交"},
                                                               {"Studio", "S"},      {"Visual Studio", "IDE"}};
    struct Case {
        std::string name;
        std::string target;
        std::optional<std::string> category;
        std::string leaf;
    };
    const std::vector<Case> cases = {
        {" google CHROME ", "C:\\Program Files\\Google\\chrome.exe", "浏览器", "chrome.exe"},
        {"äpfel", "/opt/apfel/", "Obst", "apfel"},
        {"QQ音乐", "C:\\x\\..", std::nullopt, ""},  // two-character names do not match inside others
        {"qq", "C:\\", "社交", ""},
        {"Visual Studio Code", "a/./b/.", "IDE", "b"},  // the longer partial match wins
        {"", "", std::nullopt, ""},
    };
    std::vector<records::IconListItem> listing;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        records::IconListItem item;
        item.id = "id" + std::to_string(i);
        item.name = cases[i].name;
        item.path = "p" + std::to_string(i);
        item.targetPath = cases[i].target;
        item.itemType = "app";
        item.launchArguments = "--dropped";
        listing.push_back(item);
    }
    const auto icons = CategorizeIcons(listing, knowledge);
    ASSERT_EQ(icons.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(icons[i], (CategorizedIcon{"id" + std::to_string(i), cases[i].name, cases[i].leaf, "app",
                                             "p" + std::to_string(i), cases[i].category}))
            << cases[i].name;
    }
}

TEST(IconCategories, LoadReadsTheLayoutStoreAndTheCommandIgnoresEdits) {
    testing::TestApp app;
    ASSERT_TRUE(layout_db::SetLayoutPayload(app.handle(), "pinnacove.ai.icon-categories.v1",
                                            R"({"deletedBuiltinNames":["Chrome"]})"));
    EXPECT_EQ(LoadIconCategories(app.handle()).size(), 162u);

    std::string answer;
    framework::InvokeRequest request{"get_builtin_icon_categories", json{{"ignored", true}}};
    framework::Responder responder("get_builtin_icon_categories", [&](bool ok, std::string text) {
        EXPECT_TRUE(ok);
        answer = std::move(text);
    });
    ASSERT_TRUE(program::DispatchCommand(app.handle(), request, responder));
    const auto written = json::parse(answer);
    ASSERT_EQ(written["entries"].size(), 163u);
    EXPECT_EQ(written["entries"][0], (json{{"name", "Chrome"}, {"category", "浏览器"}}));
}

TEST(IconCategories, LoadReadsBackWhatTheSettingsPageStores) {
    std::ifstream in(PINNACOVE_ICON_CATEGORIES_FIXTURE, std::ios::binary);
    ASSERT_TRUE(in) << PINNACOVE_ICON_CATEGORIES_FIXTURE;
    const auto fixture = json::parse(in);
    testing::TestApp app;
    ASSERT_TRUE(layout_db::SetLayoutPayload(app.handle(), "pinnacove.ai.icon-categories.v1",
                                            fixture["storedText"].get<std::string>()));

    // The table without the rows the page changed, then the page's rows in the order it stored them.
    const auto removed = fixture["removedBuiltinNames"].get<std::set<std::string>>();
    std::vector<records::IconCategoryEntry> expected;
    for (const auto& row : BuiltinIconCategories().entries) {
        if (!removed.contains(row.name)) expected.push_back(row);
    }
    for (const auto& row : fixture["appended"]) {
        expected.push_back({row["name"].get<std::string>(), row["category"].get<std::string>()});
    }
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_EQ(LoadIconCategories(app.handle()), expected);
}

}  // namespace
}  // namespace pinnacove::ai
