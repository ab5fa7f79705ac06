/*
 * Pins down what the program's windows may call. Three tests look at ProgramGrants: one counts the
 * resolved commands and grants, one asks Allows about single pairs of window and command, and one
 * runs the opener scope's patterns over sample URLs. The last test hands GrantTable::Resolve small
 * manifests of its own, to see that a permission it cannot place fails the whole resolution. The
 * expected counts are exact, so a change to the grants has to be matched here.
 */
#include <gtest/gtest.h>

#include "config/grants.h"

namespace pinnacove {
namespace {

using config::ProgramGrants;

TEST(ProgramGrants, ResolveToTheExpectedTable) {
    const auto& entries = ProgramGrants().Entries();
    std::size_t grants = 0;
    std::map<std::string, int> perPlugin;
    for (const auto& [command, list] : entries) {
        grants += list.size();
        // Keys look like "plugin:window|show". The prefix "plugin:" takes 7 characters and the bar
        // is at 13 here, so substr(7, 6) yields "window".
        const auto bar = command.find('|');
        ++perPlugin[command.substr(7, bar - 7)];
    }
    EXPECT_EQ(entries.size(), 126u);
    // Seven commands carry two grants each, which is why there are 126 + 7 = 133 grants. The loop
    // below names those seven.
    EXPECT_EQ(grants, 133u);
    const std::map<std::string, int> expected = {
        {"app", 7},  {"dialog", 1},    {"event", 4}, {"image", 5},  {"log", 1},   {"menu", 22},   {"opener", 3},
        {"path", 8}, {"resources", 1}, {"shell", 2}, {"store", 14}, {"tray", 11}, {"webview", 5}, {"window", 42}};
    EXPECT_EQ(perPlugin, expected);
    for (const char* doubled : {"current_monitor", "inner_size", "is_fullscreen", "is_maximized", "outer_position",
                                "outer_size", "scale_factor"}) {
        EXPECT_EQ(entries.at(std::string("plugin:window|") + doubled).size(), 2u) << doubled;
    }
}

TEST(ProgramGrants, AllowOnlyGrantedCommandsToTheProgramsWindows) {
    struct Case {
        const char* window;
        const char* command;
        bool allowed;
    };
    // Labels and commands must match exactly: "Main" and "other" are refused although "main" may
    // show a window, and the manifest-style name "core:window" is not accepted inside a command.
    const Case cases[] = {
        {"main", "plugin:dialog|open", true},
        {"settings", "plugin:dialog|ask", false},
        {"main", "plugin:dialog|confirm", false},
        {"main", "plugin:dialog|message", false},
        {"main", "plugin:dialog|save", false},
        {"main", "plugin:global-shortcut|register", false},
        {"settings", "plugin:global-shortcut|unregister_all", false},
        {"main", "plugin:updater|check", false},
        {"main", "plugin:updater|download_and_install", false},
        {"main", "plugin:window|set_background_color", false},
        {"main", "plugin:window|set_theme", false},
        {"main", "plugin:window|center", false},
        {"main", "plugin:webview|set_webview_background_color", false},
        {"main", "plugin:window|show", true},
        {"wallpaper-viewer", "plugin:window|hide", true},
        {"settings", "plugin:window|set_focus", true},
        {"main", "plugin:window|start_dragging", true},
        {"main", "plugin:store|get", true},
        {"main", "plugin:app|version", true},
        {"main", "plugin:app|app_hide", false},
        {"other", "plugin:window|show", false},
        {"Main", "plugin:window|show", false},
        {"main", "plugin:core:window|show", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramGrants().Allows(c.window, c.command), c.allowed) << c.window << " " << c.command;
    }
}

TEST(ProgramGrants, OpenerScopeAllowsOnlyDefaultUrlSchemes) {
    const auto& scope = ProgramGrants().GlobalScope("opener");
    // The URL checks below mean something only against this list, so a different scope ends the
    // test here.
    ASSERT_EQ(scope, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
    const auto allowed = [&](std::string_view url) {
        return std::any_of(scope.begin(), scope.end(),
                           [&](const std::string& p) { return config::MatchesUrlPattern(p, url); });
    };
    EXPECT_TRUE(allowed("https://example.com/a?b"));
    EXPECT_TRUE(allowed("http://x"));
    EXPECT_TRUE(allowed("mailto:someone@example.com"));
    EXPECT_TRUE(allowed("tel:+123"));
    EXPECT_FALSE(allowed("file:///C:/Windows/System32/calc.exe"));
    EXPECT_FALSE(allowed("javascript:alert(1)"));
    EXPECT_FALSE(allowed("ms-settings:"));
    EXPECT_FALSE(allowed("HTTPS://example.com"));
}

TEST(GrantTable, RefusesUnknownPermissionsInTheTables) {
    constexpr std::string_view kCommands[] = {"show"};
    constexpr std::string_view kDefaults[] = {"allow-show"};
    const config::PluginManifest manifests[] = {{"core:window", kCommands, kDefaults}};
    constexpr std::string_view kWindows[] = {"main"};
    // The plug-in is known but its manifest lists only "show", so there is no command for this
    // permission to allow.
    constexpr std::string_view kUnknownCommand[] = {"core:window:allow-hide"};
    // Here the plug-in itself has no manifest.
    constexpr std::string_view kUnknownPlugin[] = {"tray:default"};
    auto bad = config::GrantTable::Resolve(manifests, {kWindows, kUnknownCommand});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "unknown permission core:window:allow-hide");
    EXPECT_FALSE(config::GrantTable::Resolve(manifests, {kWindows, kUnknownPlugin}));
}

}  // namespace
}  // namespace pinnacove
