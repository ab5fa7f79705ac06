/*
 * Runs the log, store and app plug-ins inside a real application and calls their commands as a
 * page would. PluginApp ties the parts together: a command goes in through Invoke, store events
 * and console lines come back through callbacks, and the store collection is also open to the
 * test, which can so play the back end beside the pages. Saved stores and the log are then read
 * from the data folder, so the tests check files as well as answers. Exit matters for order: it
 * flushes unsaved stores and ends the events to pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "base/paths.h"
#include "framework/app.h"
#include "framework/plugins/app_plugin.h"
#include "framework/plugins/log.h"
#include "framework/plugins/store_plugin.h"
#include "plugin_fakes.h"
#include "routed_app.h"

namespace pinnacove {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

using plugintest::Answer;
using plugintest::Ok;
using plugintest::Rejected;

// A real application with the three plug-ins, its main loop on a thread of its own and its
// local data in a temporary folder. The store's timer is driven by hand; store events and
// console lines are collected under a mutex, as they arrive on other threads.
class PluginApp {
public:
    // The scheduler has a default initializer and is declared before m_stores, so it exists by the
    // time the collection receives it.
    PluginApp()
        : m_stores(std::make_shared<framework::StoreCollection>(framework::StoreCollectionOptions{{}, scheduler, {}})),
          m_app(Build(m_stores)) {}
    // Sends the exit event while the other members still exist. A test may have called Exit
    // itself, so m_app.Exit has to put up with a second call.
    ~PluginApp() { Exit(); }

    // `label` names the window the command comes from. Tests pass a second one to act as two pages
    // on the same store.
    Answer Invoke(const std::string& command, json args = json::object(), const std::string& label = "main") {
        return m_app.Invoke(command, std::move(args), label);
    }
    void Exit() { m_app.Exit(); }

    // The folder carries the application's identifier as its name, the same text
    // `plugin:app|identifier` answers.
    fs::path DataDir() const { return m_app.Folder() / "com.zorvik.pinnacove"; }
    // The very collection the plug-in works on. Calls made through it do not pass the checks that
    // page commands go through.
    framework::StoreCollection& Stores() { return *m_stores; }
    std::vector<std::pair<std::string, json>> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::string Console() {
        std::lock_guard lock(m_mutex);
        return m_console;
    }

    // No test drives it, so a delayed save does not happen by itself and unsaved changes stay in
    // memory.
    std::shared_ptr<plugintest::ManualScheduler> scheduler = std::make_shared<plugintest::ManualScheduler>();

private:
    // Called from the initializer of m_app, before the constructor is done. The callbacks may
    // capture `this` because the mutex, the events and the console text are declared earlier and
    // exist already. Moving m_app above them would break that.
    std::vector<std::unique_ptr<framework::Plugin>> Build(std::shared_ptr<framework::StoreCollection> stores) {
        framework::LoggerOptions logOptions;
        logOptions.console = [this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_console.append(line);
        };
        auto sink = [this](const std::string& event, const std::string& payload) {
            std::lock_guard lock(m_mutex);
            // Parsed here so that tests compare values and do not depend on key order or spacing
            // in the text.
            m_events.emplace_back(event, json::parse(payload));
        };
        return plugintest::Plugins(std::make_unique<framework::LogPlugin>(logOptions),
                                   std::make_unique<framework::StorePlugin>(std::move(stores), sink),
                                   std::make_unique<framework::AppPlugin>());
    }

    std::mutex m_mutex;
    std::vector<std::pair<std::string, json>> m_events;
    std::string m_console;
    std::shared_ptr<framework::StoreCollection> m_stores;
    // Last: its plug-ins report into the members above, so it goes first at destruction.
    plugintest::RoutedApp m_app;
};

TEST(StorePlugin, PagesAndTheBackEndShareOneStoreAndHearEveryChange) {
    PluginApp app;
    const Answer loaded = app.Invoke("plugin:store|load", {{"path", "settings.json"}});
    ASSERT_TRUE(loaded.ok) << loaded.value;
    const json rid = loaded.value;
    // A second page gets the same resource id, from `load` as well as from `get_store`, so both
    // work on one store and not on copies.
    EXPECT_EQ(app.Invoke("plugin:store|load", {{"path", "settings.json"}}, "settings"), Ok(rid));
    EXPECT_EQ(app.Invoke("plugin:store|get_store", {{"path", "settings.json"}}, "settings"), Ok(rid));

    auto backEnd = app.Stores().Open("settings.json");
    ASSERT_TRUE(backEnd);
    (*backEnd)->Set("language", "en");
    // `get` answers a pair: the value, and whether the key exists.
    EXPECT_EQ(app.Invoke("plugin:store|get", {{"rid", rid}, {"key", "language"}}, "settings"), Ok({"en", true}));
    EXPECT_EQ(app.Invoke("plugin:store|set", {{"rid", rid}, {"key", "themeMode"}, {"value", "dark"}}), Ok(nullptr));
    EXPECT_EQ((*backEnd)->Get("themeMode"), json("dark"));

    // One event per change, whether the back end or a page made it, in the order of the changes.
    // The reads in between raise none.
    const std::vector<std::pair<std::string, json>> expected = {
        {"store://change",
         {{"path", "settings.json"}, {"resourceId", rid}, {"key", "language"}, {"value", "en"}, {"exists", true}}},
        {"store://change",
         {{"path", "settings.json"}, {"resourceId", rid}, {"key", "themeMode"}, {"value", "dark"}, {"exists", true}}},
    };
    EXPECT_EQ(app.Events(), expected);
}

TEST(StorePlugin, AnswersEachCommandAsPagesUseIt) {
    PluginApp app;
    // Before a `load`, `get_store` answers null.
    EXPECT_EQ(app.Invoke("plugin:store|get_store", {{"path", "customNames.json"}}), Ok(nullptr));
    const Answer loaded =
        app.Invoke("plugin:store|load", {{"path", "customNames.json"}, {"options", {{"defaults", {{"seed", 0}}}}}});
    ASSERT_TRUE(loaded.ok) << loaded.value;
    const json rid = loaded.value;
    // `args` is a copy. For `with({})` it starts as null, and nlohmann's operator[] turns null
    // into an object when the first key is written.
    const auto with = [&rid](json args) {
        args["rid"] = rid;
        return args;
    };
    // The calls build on each other and must run in this order. After the two sets the store holds
    // `a`, `b` and the default `seed`, listed in key order, so the length is 3. Deleting `a` works
    // once. `clear` removes the default too, which gives 0, and `reset` brings back `seed` alone
    // for `save` to write. A stored null and a missing key differ in the second half of the
    // answer.
    const std::vector<std::tuple<std::string, json, Answer>> calls = {
        {"set", with({{"key", "b"}, {"value", {{"x", 1}}}}), Ok(nullptr)},
        {"set", with({{"key", "a"}, {"value", nullptr}}), Ok(nullptr)},
        {"get", with({{"key", "a"}}), Ok({nullptr, true})},
        {"get", with({{"key", "missing"}}), Ok({nullptr, false})},
        {"has", with({{"key", "b"}}), Ok(true)},
        {"keys", with({}), Ok({"a", "b", "seed"})},
        {"values", with({}), Ok({nullptr, {{"x", 1}}, 0})},
        {"entries", with({}),
         Ok(json::array({json::array({"a", nullptr}), json::array({"b", {{"x", 1}}}), json::array({"seed", 0})}))},
        {"length", with({}), Ok(3)},
        {"delete", with({{"key", "a"}}), Ok(true)},
        {"delete", with({{"key", "a"}}), Ok(false)},
        {"clear", with({}), Ok(nullptr)},
        {"length", with({}), Ok(0)},
        {"reset", with({}), Ok(nullptr)},
        {"entries", with({}), Ok(json::array({json::array({"seed", 0})}))},
        {"save", with({}), Ok(nullptr)},
        // Refusals.
        {"get", {{"key", "a"}}, Rejected("invalid args `rid` for command `get`: missing")},
        {"get", {{"rid", "1"}, {"key", "a"}}, Rejected("invalid args `rid` for command `get`: expected a resource id")},
        {"get", {{"rid", 999}, {"key", "a"}}, Rejected("Failed to find store with resource id `999`")},
        {"get", with({}), Rejected("invalid args `key` for command `get`: missing")},
        {"set", with({{"key", "a"}}), Rejected("invalid args `value` for command `set`: missing")},
        {"load",
         {{"path", "../outside.json"}},
         Rejected("Failed to open store `../outside.json`: the name may not leave the data folder")},
        {"load",
         {{"path", "x.json"}, {"options", {{"autoSave", "soon"}}}},
         Rejected("invalid args `options.autoSave` for command `load`: expected a boolean or milliseconds")},
        {"unknown", with({}), Rejected("Command plugin:store|unknown not found")},
    };
    // The expected entries are spelled with json::array because nlohmann reads a brace list of
    // pairs that begin with a string as an object.
    for (const auto& [command, args, expected] : calls) {
        EXPECT_EQ(app.Invoke("plugin:store|" + command, args), expected) << command << " " << args;
    }
    // The refused calls came after the save, so the file holds what `reset` left: the default and
    // nothing else.
    EXPECT_EQ(json::parse(plugintest::ReadFile(app.DataDir() / "customNames.json")), (json{{"seed", 0}}));
}

TEST(StorePlugin, PagesOpenOnlyTheirOwnJsonFilesOfTheDataFolder) {
    PluginApp app;
    // The program's own files, present as they are at run time.
    const std::string database = "SQLite format 3";
    const std::string snapshot = R"({"version":1,"icons":[]})";
    // No store has been opened yet, so the test creates the folder itself.
    fs::create_directories(app.DataDir());
    plugintest::WriteFile(app.DataDir() / "app_state.db", database);
    plugintest::WriteFile(app.DataDir() / "icon_library_snapshot.json", snapshot);
    const std::string folders = "the name must be one file name of the data folder, without folders";
    const std::string extension = "the name must be a file name that ends in `.json`";
    const std::string own = "the file belongs to the program";
    const std::string characters = "the name may not contain control characters or any of < > : \" | ? *";
    // The extension must match in case, yet the program's own names are refused in capitals too.
    // Device names are judged by the part before the first dot, without trailing blanks:
    // `Com1.settings.json` gives `Com1`, `lpt9 .json` gives `lpt9`. The last name has 196 + 5 =
    // 201 bytes, one over the limit.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"app_state.db", extension},
        {"app_state.db-journal", extension},
        {"logs/pinnacove.log", folders},
        {"pinnacove.log", extension},
        {"icons/library/x.img", folders},
        {"sub/settings.json", folders},
        {"sub\\settings.json", folders},
        {"./settings.json", folders},
        {"settings", extension},
        {"settings.JSON", extension},
        {".json", extension},
        {"settings.json.", extension},
        {"settings.json ", "the name may not start or end with a blank"},
        {"settings.json:stream.json", "the name may not contain `:` or NUL"},
        {"a?.json", characters},
        {"a\tb.json", characters},
        {"icon_library_snapshot.json", own},
        {"ICON_LIBRARY_SNAPSHOT.json", own},
        {"icons_snapshot.json", own},
        {"customapp_icons_snapshot.json", own},
        {".update-state.json", own},
        {"NUL.json", "`NUL` is a device name"},
        {"con.json", "`con` is a device name"},
        {"Com1.settings.json", "`Com1` is a device name"},
        {"lpt9 .json", "`lpt9` is a device name"},
        {"COM\u00b9.json", "`COM\u00b9` is a device name"},
        {"CONOUT$.json", "`CONOUT$` is a device name"},
        {std::string(196, 'a') + ".json", "the name is longer than 200 bytes"},
    };
    for (const auto& [name, reason] : refused) {
        const Answer expected = Rejected("Failed to open store `" + name + "`: " + reason);
        EXPECT_EQ(app.Invoke("plugin:store|load", {{"path", name}}), expected) << name;
        // Looking up a store is checked like opening one and refused in the same words.
        EXPECT_EQ(app.Invoke("plugin:store|get_store", {{"path", name}}), expected) << name;
    }
    // The refused commands must have left the files behind these names unchanged.
    EXPECT_EQ(plugintest::ReadFile(app.DataDir() / "app_state.db"), database);
    EXPECT_EQ(plugintest::ReadFile(app.DataDir() / "icon_library_snapshot.json"), snapshot);

    // The back end's own store is out of reach by its resource id too.
    auto updateState = app.Stores().Open(".update-state.json");
    // The back end may open the name that pages were just refused, so the rule belongs to the page
    // commands and not to the collection.
    ASSERT_TRUE(updateState);
    const json hidden = (*updateState)->Id();
    // The answer is the one an unknown id gets, as 999 does in the test above, so a page cannot
    // tell from it that the store exists.
    EXPECT_EQ(app.Invoke("plugin:store|set", {{"rid", hidden}, {"key", "pending-update"}, {"value", 1}}),
              Rejected("Failed to find store with resource id `" + hidden.dump() + "`"));
    // The refused `set` must not have changed the store before the answer was given.
    EXPECT_EQ((*updateState)->Length(), 0u);

    // What the pages use, and any other plain name.
    const std::vector<std::string> accepted = {
        "settings.json", "customNames.json",  "search-shortcut-usage.json", "aiConfig.json",
        "con-fig.json",  "nul_settings.json", "\u540d\u524d.json",          std::string(195, 'a') + ".json"};
    // Several of these lie just inside the rules: `con-fig` and `nul_settings` merely begin like
    // device names, and 195 + 5 bytes is exactly the limit of 200.
    for (const std::string& name : accepted) {
        const Answer loaded = app.Invoke("plugin:store|load", {{"path", name}});
        ASSERT_TRUE(loaded.ok) << name << " " << loaded.value;
        EXPECT_EQ(app.Invoke("plugin:store|set", {{"rid", loaded.value}, {"key", "k"}, {"value", 1}}), Ok(nullptr));
        EXPECT_EQ(app.Invoke("plugin:store|save", {{"rid", loaded.value}}), Ok(nullptr)) << name;
        // PathFromUtf8 matters for the name with non-Latin letters: on Windows, a path built
        // directly from a narrow string is read in the system's code page.
        EXPECT_EQ(json::parse(plugintest::ReadFile(app.DataDir() / PathFromUtf8(name))), (json{{"k", 1}})) << name;
    }
}

TEST(StorePlugin, ReloadAndSaveReachTheFile) {
    PluginApp app;
    const json rid = app.Invoke("plugin:store|load", {{"path", "search-shortcut-usage.json"}}).value;
    // Nothing has been saved yet, so there is no file to read. The store stays usable after this
    // failure, as the second `reload` shows.
    const Answer missing = app.Invoke("plugin:store|reload", {{"rid", rid}});
    ASSERT_FALSE(missing.ok);
    // Code 2 is the system's number for a file that was not found. The rest of the message is left
    // open.
    EXPECT_NE(missing.value.get<std::string>().find("os error 2"), std::string::npos) << missing.value;

    // Written behind the store's back, so the value can reach the page through `reload` alone.
    plugintest::WriteFile(app.DataDir() / "search-shortcut-usage.json", R"({"state": {"version": 1}})");
    EXPECT_EQ(app.Invoke("plugin:store|reload", {{"rid", rid}}), Ok(nullptr));
    EXPECT_EQ(app.Invoke("plugin:store|get", {{"rid", rid}, {"key", "state"}}), Ok({{{"version", 1}}, true}));
    // The answer is not looked at here; the saved file below shows whether the change arrived.
    app.Invoke("plugin:store|set", {{"rid", rid}, {"key", "state"}, {"value", {{"version", 2}}}});
    EXPECT_EQ(app.Invoke("plugin:store|save", {{"rid", rid}}), Ok(nullptr));
    EXPECT_EQ(json::parse(plugintest::ReadFile(app.DataDir() / "search-shortcut-usage.json")),
              (json{{"state", {{"version", 2}}}}));
}

TEST(StorePlugin, TheExitEventFlushesChangesTheTimerHasNotSaved) {
    PluginApp app;
    const json rid = app.Invoke("plugin:store|load", {{"path", "settings.json"}}).value;
    app.Invoke("plugin:store|set", {{"rid", rid}, {"key", "windowPersistent"}, {"value", false}});
    // The timer has not run, so the change is still in memory. Without this check the test could
    // not tell a flush at exit from an earlier save.
    EXPECT_FALSE(fs::exists(app.DataDir() / "settings.json"));
    app.Exit();
    EXPECT_EQ(json::parse(plugintest::ReadFile(app.DataDir() / "settings.json")), (json{{"windowPersistent", false}}));

    // After the exit event the stores still work for the back end, but pages hear nothing.
    const auto eventsBefore = app.Events().size();
    (*app.Stores().Open("settings.json"))->Set("language", "en");
    // The `set` above comes after the exit event and must not add to the events collected before
    // it.
    EXPECT_EQ(app.Events().size(), eventsBefore);
}

TEST(AppPlugin, AnswersTheApplicationsIdentity) {
    PluginApp app;
    EXPECT_EQ(app.Invoke("plugin:app|name"), Ok("Pinnacove"));
    EXPECT_EQ(app.Invoke("plugin:app|version"), Ok("1.0.9"));
    EXPECT_EQ(app.Invoke("plugin:app|identifier"), Ok("com.zorvik.pinnacove"));
    // Compared with the constant, so a new framework version needs no change here, unlike the
    // application's own version above.
    EXPECT_EQ(app.Invoke("plugin:app|framework_version"), Ok(std::string(framework::kFrameworkVersion)));
    // The plug-in is there but has no such command, so the page gets the general not-found answer.
    EXPECT_EQ(app.Invoke("plugin:app|app_hide"), Rejected("Command plugin:app|app_hide not found"));
}

TEST(LogPlugin, WritesToTheLogFolderOfTheDataFolderAndTakesPageRecords) {
    PluginApp app;
    // The test installs no logger. The record can reach the file because the plug-in has set up
    // its own, which back-end code and pages then share.
    framework::Log(framework::LogLevel::Info, "pinnacove_lib", "backend record");
    // Answered with success although Debug is below the threshold. That the record is missing from
    // the list further down is the actual check.
    EXPECT_EQ(app.Invoke("plugin:log|log", {{"level", 2}, {"message", "debug from page"}}), Ok(nullptr));
    // Page levels are numbers from 1 to 5, where 2 is Debug and 4 is Warn, or names such as
    // `error`. The location is joined to the source `webview` with a colon and left out when the
    // page gives none.
    EXPECT_EQ(app.Invoke("plugin:log|log", {{"level", 4}, {"message", "from page"}, {"location", "App.tsx:10"}}),
              Ok(nullptr));
    EXPECT_EQ(app.Invoke("plugin:log|log", {{"level", "error"}, {"message", "by name"}}), Ok(nullptr));
    EXPECT_EQ(app.Invoke("plugin:log|log", {{"level", 9}, {"message", "x"}}),
              Rejected("invalid args `level` for command `log`: expected 1 to 5 or a level name"));
    // A missing message gets the same text as one of the wrong type.
    EXPECT_EQ(app.Invoke("plugin:log|log", {{"level", 3}}),
              Rejected("invalid args `message` for command `log`: expected a string"));

    const std::string text = plugintest::ReadFile(app.DataDir() / "logs" / "pinnacove.log");
    std::vector<std::string> tails;  // each line without its time stamps
    std::istringstream lines(text);
    // No fake clock is set, so the stamps vary and are cut off by width: 12 bytes for a date like
    // `[2024-03-05]` and 10 for a time like `[07:08:09]`, together 22.
    for (std::string line; std::getline(lines, line);) tails.push_back(line.substr(22));
    EXPECT_EQ(tails, (std::vector<std::string>{"[INFO][pinnacove_lib] backend record",
                                               "[WARN][webview:App.tsx:10] from page", "[ERROR][webview] by name"}));
    // File and console must agree to the byte, time stamps included.
    EXPECT_EQ(app.Console(), text);
}

TEST(LogPlugin, APageRecordIsOneLineWhateverItsTextHolds) {
    struct Case {
        std::string given;
        std::string logged;
    };
    // Backslashes already in the text stay as they are. The fourth text is given its length, 16,
    // because its NUL would otherwise cut it to `nul`. U+0085, U+009B, U+2028 and U+2029 are
    // controls or line separators and get escaped, while their near neighbours U+00A0, U+2027 and
    // U+202A are kept.
    const Case cases[] = {
        {"plain C:\\Users\\me \u540d", "plain C:\\Users\\me \u540d"},
        {"a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
        {"x\n[2024-01-01][00:00:00][ERROR][pinnacove_lib] forged",
         "x\\n[2024-01-01][00:00:00][ERROR][pinnacove_lib] forged"},
        {std::string("nul\0esc\x1b[31mdel\x7f", 16), "nul\\u{0}esc\\u{1b}[31mdel\\u{7f}"},
        {"nel\u0085csi\u009bls\u2028ps\u2029end", "nel\\u{85}csi\\u{9b}ls\\u{2028}ps\\u{2029}end"},
        {"\u00a0\u2027\u202a kept", "\u00a0\u2027\u202a kept"},
    };
    for (const Case& c : cases) EXPECT_EQ(framework::EscapeLogText(c.given), c.logged) << c.given;

    PluginApp app;
    // Message and location both hold line breaks, because both end up in the same log line and
    // have to be escaped.
    EXPECT_EQ(app.Invoke("plugin:log|log", {{"level", 3}, {"message", "one\ntwo"}, {"location", "a.tsx\r\n:1"}}),
              Ok(nullptr));
    const std::string text = plugintest::ReadFile(app.DataDir() / "logs" / "pinnacove.log");
    // An ASSERT, as it also rules out an empty file, on which the substr below would throw.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.substr(22), "[INFO][webview:a.tsx\\r\\n:1] one\\ntwo\n");
}

}  // namespace
}  // namespace pinnacove
