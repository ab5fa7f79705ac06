// The scan and catalogue commands through the program's dispatcher: argument reading, the
// answer's JSON form and the catalogue's summary line in the search debug log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/paths.h"
#include "fake_system.h"
#include "shell_integration/app_scan/launcher_catalog.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove::app_scan {
namespace {

using nlohmann::json;
using pinnacove::testing::DispatchAndWait;
namespace fs = std::filesystem;

// Sends commands through the dispatcher of a fresh TestApp and checks both the answer and the
// search debug log in that app's data folder. The successful answer is compared as raw text,
// because parsing it would lose the field order. A catalogue that was built leaves a summary line
// in the log, while refused arguments must leave no log file at all.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The extension list admits tool.exe and not notes.txt, so the first root counts 1 entry. The
// missing root is still reported, with exists false and 0 entries. The config gives only paths, so
// maxDepth 2 and enabled true in the answer are defaults.
TEST(CatalogCommands, CatalogAnswersInFieldOrderAndLogsItsSummary) {
    pinnacove::testing::TestApp app;
    pinnacove::testing::TempDir dir;
    testing::Touch(dir.path() / "Root" / "tool.exe");
    testing::Touch(dir.path() / "Root" / "notes.txt");
    const std::string root = PathToUtf8(dir.path() / "Root");
    const json config = {{"folders", {{{"path", root}}, {{"path", PathToUtf8(dir.path() / "Missing")}}}},
                         {"extensions", {"exe"}},
                         {"includeRegisteredApps", false}};
    const auto answer =
        DispatchAndWait(app.handle(), "get_launcher_catalog", {{"config", config}}, std::chrono::seconds(20));
    ASSERT_TRUE(answer.answered);
    ASSERT_TRUE(answer.ok) << answer.json;
    const std::string tool = PathToUtf8(dir.path() / "Root" / "tool.exe");
    const std::string rootKey = CatalogRootKey(root);
    const std::string missingKey = CatalogRootKey(PathToUtf8(dir.path() / "Missing"));
    // Paths go through dump() so that backslashes and other special characters are escaped as in
    // the answer.
    EXPECT_EQ(answer.json,
              "{\"roots\":[{\"key\":" + json(rootKey).dump() + ",\"path\":" + json(root).dump() +
                  ",\"maxDepth\":2,\"enabled\":true,\"exists\":true,\"duplicate\":false,\"entryCount\":1},"
                  "{\"key\":" +
                  json(missingKey).dump() + ",\"path\":" + json(PathToUtf8(dir.path() / "Missing")).dump() +
                  ",\"maxDepth\":2,\"enabled\":true,\"exists\":false,\"duplicate\":false,\"entryCount\":0}],"
                  "\"entries\":[{\"path\":" +
                  json(tool).dump() + ",\"name\":\"tool.exe\",\"parent\":" + json(root).dump() +
                  ",\"isFile\":true,\"isFolder\":false,\"targetPath\":\"\",\"registeredApp\":false}],"
                  "\"truncated\":false}");
    const std::string log = ReadAll(app.dataDir() / "search-debug.log");
    // The match starts at the closing bracket, so whatever the log puts before it on the line is
    // left open. Roots appear in the order of the config, each with its own count.
    EXPECT_NE(log.find("] launcher catalog: collected 1 entries (0 registered apps), 0 shortcut targets resolved, "
                       "roots: " +
                       rootKey + "=1 " + missingKey + "=0\n"),
              std::string::npos)
        << log;
}

TEST(CatalogCommands, ArgumentErrorsAnswerBeforeAnyWalk) {
    pinnacove::testing::TestApp app;
    for (const json& config : {json("C:\\"), json(5), json::array({json::object()})}) {
        const auto answer =
            DispatchAndWait(app.handle(), "get_launcher_catalog", {{"config", config}}, std::chrono::seconds(20));
        ASSERT_TRUE(answer.answered);
        EXPECT_FALSE(answer.ok);
        // The array has to be refused as well, but the wording of its error is not fixed here.
        if (!config.is_array()) {
            EXPECT_TRUE(json::parse(answer.json).get<std::string>().ends_with("struct LauncherCatalogConfig"))
                << answer.json;
        }
    }
    const auto missing =
        DispatchAndWait(app.handle(), "get_launcher_catalog", json::object(), std::chrono::seconds(20));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.json.find("config"), std::string::npos) << missing.json;
    // The log would exist if any of these calls had got as far as the summary.
    EXPECT_FALSE(fs::exists(app.dataDir() / "search-debug.log"));
}

#ifndef _WIN32
// Having no known folders is a success with an empty list, not an error, and the same holds for
// the application scan.
TEST(CatalogCommands, PortableSystemFindsNoKnownFoldersAndNoApplications) {
    pinnacove::testing::TestApp app;
    const auto folders =
        DispatchAndWait(app.handle(), "get_default_launcher_folders", json::object(), std::chrono::seconds(20));
    EXPECT_TRUE(folders.ok);
    EXPECT_EQ(folders.json, "[]");
    const auto scanned = DispatchAndWait(app.handle(), "scan_installed_apps", json::object(), std::chrono::seconds(20));
    EXPECT_TRUE(scanned.ok) << scanned.json;
    EXPECT_EQ(scanned.json, "[]");
}
#endif

}  // namespace
}  // namespace pinnacove::app_scan
