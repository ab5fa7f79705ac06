// The appearance settings read from "settings.json", the theme script and the page queries
// of the settings and wallpaper-viewer windows.
#include "app_shell/window/window_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace pinnacove {
namespace {

using nlohmann::json;

// Builds a reader over a fixed map that it owns, so it stays usable after the caller's map is
// gone. A missing key gives nullopt, which is different from a key stored with a value of the
// wrong type.
window::SettingReader Settings(std::map<std::string, json> values) {
    return [values = std::move(values)](const std::string& key) -> std::optional<json> {
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(WindowSettingsTest, ThemeModeAcceptsOnlyTheThreeExactWords) {
    // Pairs of stored value and expected result. Other capitalisation, a leading space, a number
    // and a missing key all give no mode; the text is neither trimmed nor folded.
    const std::vector<std::pair<std::optional<json>, std::optional<std::string>>> cases = {
        {json("dark"), "dark"},       {json("light"), "light"},      {json("system"), "system"},
        {json("Dark"), std::nullopt}, {json(" dark"), std::nullopt}, {json(1), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored ? stored->dump() : "missing");
        std::map<std::string, json> values;
        // For the missing case the key is left out of the map instead of being stored as null.
        if (stored) values["themeMode"] = *stored;
        EXPECT_EQ(window::ReadThemeMode(Settings(values)), expected);
    }
}

TEST(WindowSettingsTest, OnlyTheLargeModeGivesTheLargeCreationSize) {
    // Even "fullscreen" gets the ordinary width, as do a wrong type and a missing key.
    const std::vector<std::pair<std::optional<json>, double>> cases = {
        {json("large"), 1632}, {json("medium"), 1312}, {json("fullscreen"), 1312},
        {json("Large"), 1312}, {json(true), 1312},     {std::nullopt, 1312},
    };
    for (const auto& [stored, width] : cases) {
        SCOPED_TRACE(stored ? stored->dump() : "missing");
        std::map<std::string, json> values;
        if (stored) values["windowMode"] = *stored;
        const auto size = window::WindowSizeForMode(Settings(values));
        EXPECT_DOUBLE_EQ(size.width, width);
        // Height follows from the expected width: 1632 goes with 932, and 1312 with 752.
        EXPECT_DOUBLE_EQ(size.height, width == 1632 ? 932 : 752);
    }
}

TEST(WindowSettingsTest, PersistenceIsOffOnlyForAStoredFalse) {
    EXPECT_FALSE(window::ReadWindowPersistent(Settings({{"windowPersistent", false}})));
    EXPECT_TRUE(window::ReadWindowPersistent(Settings({{"windowPersistent", true}})));
    // The text "false" is not the boolean false, so persistence stays on.
    EXPECT_TRUE(window::ReadWindowPersistent(Settings({{"windowPersistent", "false"}})));
    EXPECT_TRUE(window::ReadWindowPersistent(Settings({})));
}

TEST(WindowSettingsTest, TheThemeScriptCarriesTheQuotedModeBetweenFixedLines) {
    const std::string script = window::ThemeInitScript("system");
    EXPECT_EQ(script.front(), '\n');
    EXPECT_EQ(script.back(), '\n');
    // Ten characters: the opening line feed, the eight of the function head and its line feed.
    EXPECT_EQ(script.substr(0, 10), "\n(() => {\n");
    // The mode is inserted as a quoted script literal, here with its double quotes.
    EXPECT_NE(script.find("\n  const themeMode = \"system\";\n"), std::string::npos);
    EXPECT_NE(script.find("root.classList.remove('dark', 'window-style-native-acrylic', 'window-style-native-mica');"),
              std::string::npos);
    EXPECT_NE(script.find("(themeMode === 'system' && window.matchMedia('(prefers-color-scheme: dark)').matches)"),
              std::string::npos);
    // The closing text is seven characters long, counting both line feeds.
    EXPECT_EQ(script.substr(script.size() - 7), "\n})();\n");
    // Seventeen lines, each ended by a line feed, after the opening one.
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 17);
}

TEST(WindowSettingsTest, TheFadeScriptsDifferOnlyInTheLastSemicolon) {
    // The lengths pin the exact script text, so editing either script means updating these numbers
    // as well.
    EXPECT_EQ(std::string(window::kShowFadeResetScript).size(), 88u);
    EXPECT_EQ(std::string(window::kHideFadeResetScript).size(), 87u);
    EXPECT_EQ(std::string(window::kShowFadeResetScript), std::string(window::kHideFadeResetScript) + ";");
}

TEST(WindowSettingsTest, PercentEncodingKeepsOnlyAsciiLettersAndDigits) {
    EXPECT_EQ(window::PercentEncode("/wallpapers/cloud.png"), "%2Fwallpapers%2Fcloud%2Epng");
    // Hyphen, underscore and tilde are escaped too, although URLs allow them unescaped, and a
    // space becomes %20 rather than a plus sign.
    EXPECT_EQ(window::PercentEncode("a-b_c~d e&f=g"), "a%2Db%5Fc%7Ed%20e%26f%3Dg");
    // Encoding works on UTF-8 bytes: two characters of three bytes each become six escapes.
    EXPECT_EQ(window::PercentEncode("壁纸"), "%E5%A3%81%E7%BA%B8");
    EXPECT_EQ(window::PercentEncode("Az09"), "Az09");
    EXPECT_EQ(window::PercentEncode(""), "");
}

TEST(WindowSettingsTest, SettingsQueriesByReturnAndTab) {
    EXPECT_EQ(window::SettingsPageQuery(false, std::nullopt), "page=settings");
    // Without a return the returnToMain key is left out rather than written as 0.
    EXPECT_EQ(window::SettingsPageQuery(false, "ai"), "page=settings&tab=ai");
    EXPECT_EQ(window::SettingsPageQuery(true, std::nullopt), "page=settings&returnToMain=1");
    EXPECT_EQ(window::SettingsPageQuery(true, "update"), "page=settings&returnToMain=1&tab=update");
    // The tab goes in as given.
    EXPECT_EQ(window::SettingsPageQuery(false, "a b&c"), "page=settings&tab=a b&c");
}

TEST(WindowSettingsTest, WallpaperViewerQueryEncodesEachValue) {
    // Escaping the ampersand, question mark and equals sign inside the values keeps them from
    // being read as separators of the page query. The empty subtitle still gets its key.
    EXPECT_EQ(window::WallpaperViewerPageQuery("https://x.test/a.jpg?s=1", "Cloud & sky", ""),
              "page=wallpaper-viewer&src=https%3A%2F%2Fx%2Etest%2Fa%2Ejpg%3Fs%3D1&title=Cloud%20%26%20sky&subtitle=");
}

}  // namespace
}  // namespace pinnacove
