/*
 * Tests the dialog and shell commands that pages can send, routing them through a RoutedApp to the
 * real plugins with a fake in place of the system dialogs. A request stored by ShowOpen stays open
 * until the test calls Close, which passes a result to the plugin's callback and so completes the
 * future that Send returned. The dialog tests therefore go through Send, WaitForOpen, Close and
 * Await in that order. Other tests cover the parsing of the options object and the grant check
 * that comes ahead of the plugins.
 */
#include "framework/plugins/dialog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "config/grants.h"
#include "framework/plugins/shell_plugin.h"
#include "routed_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;
using plugintest::Ok;
using plugintest::Rejected;

// Keeps each requested dialog open until the test closes it, as a user would.
class FakeDialogs final : public framework::FileDialogs {
public:
    // One request as the plugin made it. Close moves done out, but options and owner stay readable
    // afterwards because the entry is kept.
    struct Shown {
        framework::OpenDialogOptions options;
        void* owner;
        framework::OpenDialogDone done;
    };

    void ShowOpen(framework::OpenDialogOptions options, void* owner, framework::OpenDialogDone done) override {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({std::move(options), owner, std::move(done)});
        m_changed.notify_all();
    }
    // Only counts the call; a dialog that is still open stays unanswered.
    void Shutdown() override {
        std::lock_guard lock(m_mutex);
        ++m_shutdowns;
    }

    // The next dialog that has not been closed yet, waiting up to 10 s for it to open.
    Shown* WaitForOpen() {
        std::unique_lock lock(m_mutex);
        // m_closed is the index of the oldest open request, so a larger size means one is waiting:
        // with two shown and one closed, 2 > 1 holds and m_shown[1] is returned. The predicate is
        // tested before sleeping, so a dialog that opened before this call is not missed.
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_shown.size() > m_closed; }))
            return nullptr;
        return &m_shown[m_closed];
    }
    // Answers the oldest open dialog. One must be open, which is why the tests call WaitForOpen
    // first; otherwise at() throws.
    void Close(Result<framework::PickedPaths> picked) {
        framework::OpenDialogDone done;
        {
            std::lock_guard lock(m_mutex);
            done = std::move(m_shown.at(m_closed++).done);
        }
        // Called after the lock is released, because a callback that led back into this object
        // would deadlock on the non-recursive mutex.
        done(std::move(picked));
    }
    int Shutdowns() {
        std::lock_guard lock(m_mutex);
        return m_shutdowns;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // A deque, because WaitForOpen hands out pointers to its elements and push_back on a deque
    // leaves those valid, where a vector could move them.
    std::deque<Shown> m_shown;
    std::size_t m_closed = 0;
    int m_shutdowns = 0;
};

int g_settingsWindow;  // stands in for the settings window's native handle

// dialogs must be declared before app: members are initialised in declaration order, and app's
// initialiser hands dialogs to the plugin. Both share the fake, so a test can drive what the
// plugin opened. The lookup knows only the label "settings" and gives a null owner for others.
struct DialogApp {
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    plugintest::RoutedApp app{plugintest::Plugins(std::make_unique<framework::DialogPlugin>(
        dialogs, [](const std::string& label) -> void* { return label == "settings" ? &g_settingsWindow : nullptr; }))};
};

TEST(OpenDialogOptions, ReadsEveryOptionAndNamesTheWrongOne) {
    auto full =
        framework::ReadOpenDialogOptions("open", {{"options",
                                                   {{"title", "选择目录"},
                                                    {"directory", false},
                                                    {"multiple", true},
                                                    {"defaultPath", "C:\\Users\\me"},
                                                    {"recursive", true},  // options of other dialogs are ignored
                                                    {"filters",
                                                     {{{"name", "图标文件"}, {"extensions", {"ico", "png", "exe"}}},
                                                      {{"name", "All"}, {"extensions", {"*"}}}}}}}});
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->title, "选择目录");
    EXPECT_FALSE(full->directory);
    EXPECT_TRUE(full->multiple);
    EXPECT_EQ(full->defaultPath, "C:\\Users\\me");
    ASSERT_EQ(full->filters.size(), 2u);
    EXPECT_EQ(full->filters[0].name, "图标文件");
    EXPECT_EQ(full->filters[0].extensions, (std::vector<std::string>{"ico", "png", "exe"}));
    EXPECT_EQ(full->filters[1].extensions, (std::vector<std::string>{"*"}));

    // Missing options, a null and an empty object must all read as the same defaults.
    for (const json& args : {json::object(), json{{"options", nullptr}}, json{{"options", json::object()}}}) {
        auto defaults = framework::ReadOpenDialogOptions("open", args);
        ASSERT_TRUE(defaults) << defaults.error();
        EXPECT_TRUE(defaults->title.empty());
        EXPECT_FALSE(defaults->directory);
        EXPECT_FALSE(defaults->multiple);
        EXPECT_TRUE(defaults->filters.empty());
    }

    // Each pair holds the arguments and the exact error, whose path leads to the innermost wrong
    // value, so a first filter without a name is reported as options.filters[0].name.
    // nlohmann::json turns a brace list of string-keyed pairs into an object, so {{"name", "x"}}
    // is an object where a list belongs, and json::array is spelled out where a real list is
    // needed.
    const std::vector<std::pair<json, std::string>> wrong = {
        {{{"options", "folder"}}, "invalid args `options` for command `open`: expected an object"},
        {{{"options", {{"title", 1}}}}, "invalid args `options.title` for command `open`: expected a string"},
        {{{"options", {{"directory", "yes"}}}},
         "invalid args `options.directory` for command `open`: expected a boolean"},
        {{{"options", {{"multiple", 1}}}}, "invalid args `options.multiple` for command `open`: expected a boolean"},
        {{{"options", {{"defaultPath", false}}}},
         "invalid args `options.defaultPath` for command `open`: expected a string"},
        {{{"options", {{"filters", {{"name", "x"}}}}}},
         "invalid args `options.filters` for command `open`: expected a list of filters"},
        {{{"options", {{"filters", json::array({"png"})}}}},
         "invalid args `options.filters[0]` for command `open`: expected an object with `name` and `extensions`"},
        {{{"options", {{"filters", json::array({{{"extensions", {"png"}}}})}}}},
         "invalid args `options.filters[0].name` for command `open`: expected a string"},
        {{{"options", {{"filters", json::array({{{"name", "x"}, {"extensions", "png"}}})}}}},
         "invalid args `options.filters[0].extensions` for command `open`: expected a list of strings"},
        {{{"options", {{"filters", json::array({{{"name", "x"}, {"extensions", {"png;*.exe"}}}})}}}},
         "invalid args `options.filters[0].extensions` for command `open`: expected file name endings such as "
         "\"png\", without ';' or separators"},
    };
    for (const auto& [args, text] : wrong) {
        auto read = framework::ReadOpenDialogOptions("open", args);
        ASSERT_FALSE(read) << args;
        EXPECT_EQ(read.error(), text);
    }
}

TEST(DialogPlugin, AnswersNullAPathOrAListAsTheDialogCloses) {
    DialogApp dialog;

    auto folder =
        dialog.app.Send("plugin:dialog|open", {{"options", {{"title", "选择目录"}, {"directory", true}}}}, "settings");
    auto* shown = dialog.dialogs->WaitForOpen();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->options.title, "选择目录");
    EXPECT_TRUE(shown->options.directory);
    EXPECT_EQ(shown->owner, &g_settingsWindow) << "the dialog belongs to the window that asked";
    // The page waits while the dialog is open.
    EXPECT_EQ(folder.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // An empty PickedPaths stands for a cancel, which reaches the page as null rather than as an
    // error.
    dialog.dialogs->Close(framework::PickedPaths());
    EXPECT_EQ(plugintest::RoutedApp::Await(std::move(folder)), Ok(nullptr));

    // No label is passed here, and the default one is not "settings", so the owner comes out null.
    auto single = dialog.app.Send("plugin:dialog|open", {{"options", {{"directory", true}}}});
    ASSERT_NE(shown = dialog.dialogs->WaitForOpen(), nullptr);
    EXPECT_EQ(shown->owner, nullptr);
    // Without multiple, the path is answered as a bare string, not as a list of one.
    dialog.dialogs->Close(framework::PickedPaths({"C:\\Users\\me\\应用"}));
    EXPECT_EQ(plugintest::RoutedApp::Await(std::move(single)), Ok("C:\\Users\\me\\应用"));

    auto several = dialog.app.Send("plugin:dialog|open", {{"options", {{"multiple", true}}}});
    ASSERT_NE(dialog.dialogs->WaitForOpen(), nullptr);
    dialog.dialogs->Close(framework::PickedPaths({"C:\\a.ico", "C:\\b.png"}));
    EXPECT_EQ(plugintest::RoutedApp::Await(std::move(several)), Ok(json::array({"C:\\a.ico", "C:\\b.png"})));

    auto oneOfSeveral = dialog.app.Send("plugin:dialog|open", {{"options", {{"multiple", true}}}});
    ASSERT_NE(dialog.dialogs->WaitForOpen(), nullptr);
    dialog.dialogs->Close(framework::PickedPaths({"C:\\a.ico"}));
    EXPECT_EQ(plugintest::RoutedApp::Await(std::move(oneOfSeveral)), Ok(json::array({"C:\\a.ico"})))
        << "with `multiple` the answer is a list even for one path";

    auto failed = dialog.app.Send("plugin:dialog|open");
    ASSERT_NE(dialog.dialogs->WaitForOpen(), nullptr);
    // The error text must reach the page unchanged as the rejection.
    dialog.dialogs->Close(Err("Failed to show the open dialog: run the dialog: denied"));
    EXPECT_EQ(plugintest::RoutedApp::Await(std::move(failed)),
              Rejected("Failed to show the open dialog: run the dialog: denied"));
}

TEST(DialogPlugin, RefusesBadOptionsWithoutADialogAndShutsTheDialogsAtExit) {
    DialogApp dialog;
    // No Close follows, so the rejection has to come from reading the options, not from a dialog's
    // answer.
    EXPECT_EQ(dialog.app.Invoke("plugin:dialog|open", {{"options", {{"multiple", "yes"}}}}),
              Rejected("invalid args `options.multiple` for command `open`: expected a boolean"));
    // This app is built without a grant check, so these names get past routing and are refused as
    // not found instead of by the ACL.
    for (const char* command : {"ask", "confirm", "message", "save"}) {
        const std::string name = std::string("plugin:dialog|") + command;
        EXPECT_EQ(dialog.app.Invoke(name), Rejected("Command " + name + " not found"));
    }
    // Still 0 after the refused commands, so the single shutdown counted below comes from Exit.
    EXPECT_EQ(dialog.dialogs->Shutdowns(), 0);
    dialog.app.Exit();
    EXPECT_EQ(dialog.dialogs->Shutdowns(), 1);
}

TEST(ShellPlugin, RefusesToRunProgramsFromPages) {
    plugintest::RoutedApp app(plugintest::Plugins(std::make_unique<framework::ShellPlugin>()));
    // open and execute are known commands with a fixed refusal, while spawn is unknown to the
    // plugin and gets the not found error.
    EXPECT_EQ(app.Invoke("plugin:shell|open", {{"path", "C:\\Windows\\notepad.exe"}}),
              Rejected("Running programs from pages is not allowed"));
    EXPECT_EQ(app.Invoke("plugin:shell|execute", {{"program", "cmd"}, {"args", {"/C", "calc"}}}),
              Rejected("Running programs from pages is not allowed"));
    EXPECT_EQ(app.Invoke("plugin:shell|spawn"), Rejected("Command plugin:shell|spawn not found"));
}

TEST(PagePlugins, TheGrantTableDecidesBeforeAnyPlugin) {
    auto dialogs = std::make_shared<FakeDialogs>();
    // The second argument is the grant check, asked with the window label and the command. It uses
    // the program's own grant table, so a change to that table can alter these results.
    plugintest::RoutedApp app(
        plugintest::Plugins(std::make_unique<framework::DialogPlugin>(dialogs, framework::OwnerWindowLookup()),
                            std::make_unique<framework::ShellPlugin>()),
        [](const std::string& label, const std::string& command) {
            return config::ProgramGrants().Allows(label, command);
        });
    // This refusal is the shell plugin's own text, which shows that the table let the command
    // through.
    EXPECT_EQ(app.Invoke("plugin:shell|execute"), Rejected("Running programs from pages is not allowed"));
    for (const char* command :
         {"plugin:dialog|save", "plugin:shell|spawn", "plugin:updater|check", "plugin:updater|download_and_install"}) {
        // spawn shows the order of the checks: without the table it is answered as not found, but
        // here the ACL error comes first. The updater commands get the same error although no
        // updater plugin is registered.
        EXPECT_EQ(app.Invoke(command), Rejected(std::string("Command ") + command + " not allowed by ACL"));
    }
    // The label counts as well as the command: this window has no grant for open.
    EXPECT_EQ(app.Invoke("plugin:shell|open", {}, "some-other-window"),
              Rejected("Command plugin:shell|open not allowed by ACL"));
}

}  // namespace
}  // namespace pinnacove
