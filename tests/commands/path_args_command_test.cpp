// Path arguments that the system would read as another path: every path-taking command refuses
// them with the argument error of their key, before its body (or a system call) sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

using nlohmann::json;

// Text after the NUL is what a check on the text saw and the system call did not.
const std::string kCutAtNul("C:\\Windows\\notepad.exe\0.txt", 27);
const std::string kRelative = "..\\..\\..\\..\\windows\\win.ini";
const std::string kDevice = "CON";
const std::string kDeviceInFolder = "C:\\Users\\nul.txt";
const std::string kDeviceNamespace = "\\\\.\\PhysicalDrive0";

struct PathCommand {
    std::string command;
    std::string key;  // the argument the error names
    std::function<json(const std::string&)> args;
    bool needsFile = true;  // relative paths and device names are refused too
};

json Entry(const std::string& field, const std::string& path) {
    json entry = {{"displayName", "Entry"}, {"targetPath", "C:\\Windows\\notepad.exe"}};
    entry[field] = path;
    return entry;
}

const std::vector<PathCommand>& PathCommands() {
    static const std::vector<PathCommand> commands = {
        {"launch_app", "path",
         [](const std::string& p) {
             return json{{"path", p}};
         },
         false},
        {"record_search_result_run", "path",
         [](const std::string& p) {
             return json{{"path", p}};
         },
         false},
        {"show_shell_context_menu", "path",
         [](const std::string& p) {
             return json{{"path", p}};
         }},
        {"get_search_preview", "path",
         [](const std::string& p) {
             return json{{"path", p}};
         }},
        {"get_custom_icon_source", "path",
         [](const std::string& p) {
             return json{{"path", p}};
         }},
        {"get_drag_preview_icon", "path",
         [](const std::string& p) {
             return json{{"path", p}, {"iconSize", 32}};
         }},
        {"import_dropped_paths", "paths",
         [](const std::string& p) {
             return json{{"paths", json::array({"C:\\Windows\\win.ini", p})}};
         }},
        {"get_search_result_icons", "requests",
         [](const std::string& p) {
             return json{{"requests", json::array({{{"path", p}, {"isFolder", false}}})}, {"iconSize", 32}};
         }},
        {"create_icon_entry", "input",
         [](const std::string& p) {
             return json{{"input", Entry("targetPath", p)}};
         },
         false},
        {"create_icon_entry", "input",
         [](const std::string& p) {
             return json{{"input", Entry("customIconPath", p)}};
         },
         false},
        {"create_icon_entry", "input",
         [](const std::string& p) {
             return json{{"input", Entry("workingDirectory", p)}};
         },
         false},
        {"update_icon_entry", "input",
         [](const std::string& p) {
             json input = Entry("targetPath", p);
             input["id"] = "some-id";
             return json{{"input", input}};
         },
         false},
        {"import_app_entries", "entries",
         [](const std::string& p) {
             return json{{"entries", json::array({Entry("targetPath", p)})}};
         },
         false},
    };
    return commands;
}

TEST(PathArguments, EveryPathTakingCommandRefusesWhatTheSystemWouldReadAsAnotherPath) {
    testing::TestApp app;
    for (const PathCommand& command : PathCommands()) {
        std::vector<std::string> refused = {kCutAtNul};
        if (command.needsFile) refused.insert(refused.end(), {kRelative, kDevice, kDeviceInFolder, kDeviceNamespace});
        for (const std::string& path : refused) {
            const testing::CommandAnswer answer =
                testing::DispatchAndWait(app.handle(), command.command, command.args(path), std::chrono::seconds(20));
            const std::string shown = json(path).dump();
            ASSERT_TRUE(answer.answered) << command.command << " " << shown;
            EXPECT_FALSE(answer.ok) << command.command << " " << shown << ": " << answer.json;
            const std::string error = answer.ok ? "" : json::parse(answer.json).get<std::string>();
            const std::string lead = "invalid args `" + command.key + "` for command `" + command.command + "`: ";
            EXPECT_EQ(error.rfind(lead, 0), 0u) << command.command << " " << shown << ": " << error;
        }
    }
}

}  // namespace
}  // namespace pinnacove
