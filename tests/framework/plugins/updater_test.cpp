/*
 * Follows updater settings from two plain strings to a plug-in's configuration:
 * config::MakePluginSettings builds the JSON entry, ReadUpdaterPluginConfig turns that entry into
 * a typed value or an error text, and UpdaterPlugin keeps the outcome. The first test feeds the
 * builder's output to the reader, so both have to agree on the member names. The second drives the
 * reader alone with entries written by hand. The third puts plug-ins into routed apps and looks at
 * their configuration, the warnings and the answer to a command.
 */
#include <gtest/gtest.h>

#include "config/plugin_settings.h"
#include "framework/plugins/updater_plugin.h"
#include "routed_app.h"

namespace pinnacove {
namespace {

using framework::UpdaterInstallMode;
using nlohmann::json;

TEST(UpdaterSettings, TheBuildSettingsMakeTheEntry) {
    // Without an endpoint and a key the table has no updater entry at all.
    EXPECT_EQ(config::MakePluginSettings("", ""), json::object());

    // The {{target}} placeholder has to come through building and reading unchanged, so the URL
    // check must accept its braces.
    const json one = config::MakePluginSettings("https://releases.example.com/{{target}}.json", "a2V5");
    ASSERT_TRUE(one.contains("updater"));
    auto read = framework::ReadUpdaterPluginConfig(one.at("updater"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->endpoints, (std::vector<std::string>{"https://releases.example.com/{{target}}.json"}));
    EXPECT_EQ(read->pubkey, "a2V5");
    EXPECT_EQ(read->installMode, UpdaterInstallMode::Passive);
    EXPECT_FALSE(read->allowInsecureTransport);

    // Endpoints are separated by semicolons and empty pieces are dropped: the doubled and the
    // trailing semicolon would make four pieces, yet two URLs remain. With endpoints present, an
    // empty key still gives an entry.
    const json two = config::MakePluginSettings("https://a.example/x.json;;https://b.example/y.json;", "");
    EXPECT_EQ(two.at("updater").at("endpoints"), (json{"https://a.example/x.json", "https://b.example/y.json"}));
    EXPECT_EQ(two.at("updater").at("pubkey"), "");
    // A name without an entry gives a JSON null, not an exception.
    EXPECT_TRUE(config::PluginSettingsEntry("store").is_null());
}

TEST(UpdaterSettings, ReadsEveryMemberAndNamesTheWrongOne) {
    auto full = framework::ReadUpdaterPluginConfig(
        {{"endpoints", {"https://releases.example.com/latest.json", "http://127.0.0.1:8080/{{target}}.json"}},
         {"pubkey", "  dW50cnVzdGVk  "},
         {"windows", {{"installMode", "quiet"}}},
         {"dangerousInsecureTransportProtocol", true}});
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->endpoints, (std::vector<std::string>{"https://releases.example.com/latest.json",
                                                         "http://127.0.0.1:8080/{{target}}.json"}));
    EXPECT_EQ(full->pubkey, "  dW50cnVzdGVk  ") << "the key is kept exactly as configured";
    // Quiet differs from the default Passive, so a reader that skipped the nested windows object
    // would be caught here.
    EXPECT_EQ(full->installMode, UpdaterInstallMode::Quiet);
    EXPECT_TRUE(full->allowInsecureTransport);

    // The key is the one required member, and an empty text satisfies it.
    auto minimal = framework::ReadUpdaterPluginConfig({{"pubkey", ""}});
    ASSERT_TRUE(minimal) << minimal.error();
    EXPECT_TRUE(minimal->endpoints.empty());
    EXPECT_EQ(minimal->installMode, UpdaterInstallMode::Passive);

    // Messages are compared whole, so rewording one breaks its row. Rows about other members carry
    // an empty but valid key, which leaves a single mistake in each. The three URL rows lack a
    // scheme, lack a host, and have a blank in the host.
    const std::vector<std::pair<json, std::string>> wrong = {
        {json::array(), "invalid updater settings: expected an object"},
        {json::object(), "invalid updater setting `pubkey`: expected a text"},
        {{{"pubkey", 5}}, "invalid updater setting `pubkey`: expected a text"},
        {{{"pubkey", ""}, {"endpoints", "https://x"}}, "invalid updater setting `endpoints`: expected a list of URLs"},
        {{{"pubkey", ""}, {"endpoints", {"releases/latest.json"}}},
         "invalid updater setting `endpoints`: expected absolute URLs, found \"releases/latest.json\""},
        {{{"pubkey", ""}, {"endpoints", {"https:///latest.json"}}},
         "invalid updater setting `endpoints`: expected absolute URLs, found \"https:///latest.json\""},
        {{{"pubkey", ""}, {"endpoints", {"https://a b/"}}},
         "invalid updater setting `endpoints`: expected absolute URLs, found \"https://a b/\""},
        {{{"pubkey", ""}, {"windows", {{"installMode", "silent"}}}},
         "invalid updater setting `windows.installMode`: expected \"passive\", \"basicUi\" or \"quiet\""},
        {{{"pubkey", ""}, {"dangerousInsecureTransportProtocol", "yes"}},
         "invalid updater setting `dangerousInsecureTransportProtocol`: expected true or false"},
    };
    for (const auto& [entry, text] : wrong) {
        auto read = framework::ReadUpdaterPluginConfig(entry);
        // Asserted before error() is read, because a successful result holds no error text.
        ASSERT_FALSE(read) << entry;
        EXPECT_EQ(read.error(), text);
    }
}

TEST(UpdaterPlugin, KeepsItsReadingAndOnlyWarnsAboutABadEntry) {
    // Declared first so that it is already capturing while the plug-ins are built and handed to
    // their apps.
    plugintest::WarningCapture warnings;
    auto good = std::make_unique<framework::UpdaterPlugin>(
        config::MakePluginSettings("https://releases.example.com/latest.json", "a2V5").at("updater"));
    auto bad = std::make_unique<framework::UpdaterPlugin>(json{{"pubkey", 1}});
    // The raw pointers are taken before the moves below empty the unique_ptrs. They stay valid
    // only while app and other are alive.
    auto* goodPlugin = good.get();
    auto* badPlugin = bad.get();
    plugintest::RoutedApp app(plugintest::Plugins(std::move(good)));
    plugintest::RoutedApp other(plugintest::Plugins(std::move(bad)));

    ASSERT_TRUE(goodPlugin->Config().has_value());
    EXPECT_EQ(goodPlugin->Config()->installMode, UpdaterInstallMode::Passive);
    EXPECT_FALSE(badPlugin->Config().has_value());
    // The list has exactly one line, so the good entry has to stay silent, and a bad one must not
    // keep its app from being built.
    EXPECT_EQ(warnings.lines(), (std::vector<std::string>{
                                    "Warning: Failed to read the updater settings: invalid updater setting `pubkey`: "
                                    "expected a text"}));
    // Pages never get here (no grant), and the plug-in serves nothing to anyone routing past it.
    EXPECT_EQ(app.Invoke("plugin:updater|check"), plugintest::Rejected("Command plugin:updater|check not found"));
}

}  // namespace
}  // namespace pinnacove
