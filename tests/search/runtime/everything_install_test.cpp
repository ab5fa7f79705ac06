// Finding and starting Everything over a fake registry, file system and process start.
#include "search/runtime/everything_install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/paths.h"

#include <filesystem>
#include <map>
#include <set>

namespace pinnacove::search {
namespace {

using ::testing::ElementsAre;

// Joined with the system's separator, as the finder joins folder and file names.
std::string J(std::string_view base, std::initializer_list<std::string_view> names) {
    std::filesystem::path path = PathFromUtf8(base);
    for (const auto name : names) path /= PathFromUtf8(name);
    return PathToUtf8(path);
}

class FakeInstallSystem : public InstallSystem {
public:
    std::map<UninstallRoot, std::vector<std::pair<std::string, std::optional<UninstallEntry>>>> roots;
    std::set<std::string> files;
    std::map<std::string, std::string> environment;
    std::vector<std::pair<std::string, std::vector<std::string>>> spawns;
    std::vector<std::string> spawnDirs;
    int failSpawns = 0;  // the first n starts fail

    std::optional<std::vector<std::string>> UninstallSubkeys(UninstallRoot root) override {
        const auto found = roots.find(root);
        if (found == roots.end()) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& [name, entry] : found->second) names.push_back(name);
        return names;
    }
    std::optional<UninstallEntry> ReadUninstallEntry(UninstallRoot root, const std::string& subkey) override {
        for (const auto& [name, entry] : roots[root]) {
            if (name == subkey) return entry;
        }
        return std::nullopt;
    }
    bool Exists(const std::string& path) override { return files.contains(path); }
    std::optional<std::string> Environment(std::string_view name) override {
        const auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }
    Status Spawn(const std::string& exe, const std::vector<std::string>& arguments,
                 const std::string& workingDir) override {
        spawns.emplace_back(exe, arguments);
        spawnDirs.push_back(workingDir);
        if (failSpawns-- > 0) return Err("The parameter is incorrect. (os error 87)");
        return {};
    }
};

UninstallEntry Entry(std::string name, std::optional<std::string> location = {}, std::optional<std::string> icon = {},
                     std::optional<std::string> version = {}) {
    return {std::move(name), std::move(location), std::move(icon), std::move(version)};
}

TEST(EverythingInstall, DisplayNameMatches) {
    struct Case {
        const char* name;
        bool matches;
    };
    for (const Case c :
         {Case{"Everything", true}, Case{"  EVERYTHING  ", true}, Case{"Everything 1.4.1.1026 (x64)", true},
          Case{"Everything-1.5a", false}, Case{"Everythingx", false}, Case{"Everything\t1.4", false},
          Case{"Not Everything", false}, Case{"", false}}) {
        EXPECT_EQ(IsEverythingDisplayName(c.name), c.matches) << c.name;
    }
}

TEST(EverythingInstall, InstallLocationThenDisplayIconWithVersionAsStored) {
    FakeInstallSystem system;
    system.files = {"C:/Tools/Everything/Everything.exe", "D:/Else/Everything.exe"};
    system.roots[UninstallRoot::kCurrentUser] = {
        {"Other", Entry("Notepad++")},
        {"Everything", Entry("Everything 1.4.1.1026 (x64)", " \"C:/Tools/Everything/\" ", "D:/Else/Everything.exe,0",
                             " 1.4.1.1026 ")}};
    EXPECT_EQ(FindInstalledEverything(system),
              (EverythingInstall{"C:/Tools/Everything/Everything.exe", std::string(" 1.4.1.1026 ")}));

    system.roots[UninstallRoot::kCurrentUser][1].second->installLocation = "";
    system.roots[UninstallRoot::kCurrentUser][1].second->displayIcon = " \"D:/Else/Everything.exe\",0";
    EXPECT_EQ(FindInstalledEverything(system)->exePath, "D:/Else/Everything.exe");
}

TEST(EverythingInstall, OnlyTheFirstMatchOfARootCountsThenTheNextRoot) {
    FakeInstallSystem system;
    system.files = {J("C:/Second", {"Everything.exe"}), J("C:/Machine", {"Everything.exe"})};
    system.roots[UninstallRoot::kCurrentUser] = {{"A", Entry("everything")}, {"B", Entry("Everything", "C:/Second")}};
    system.roots[UninstallRoot::kLocalMachineWow6432] = {{"C", Entry("Everything", "C:/Machine", {}, "1.4")}};
    EXPECT_EQ(FindInstalledEverything(system),
              (EverythingInstall{J("C:/Machine", {"Everything.exe"}), std::string("1.4")}));
}

TEST(EverythingInstall, UnreadableEntriesAreSkippedAndDefaultsCome) {
    FakeInstallSystem system;
    system.environment = {{"ProgramFiles", "C:/PF"}, {"LOCALAPPDATA", "C:/Local"}};
    EXPECT_THAT(DefaultEverythingPaths(system), ElementsAre(J("C:/PF", {"Everything", "Everything.exe"}),
                                                            J("C:/Local", {"Programs", "Everything", "Everything.exe"}),
                                                            J("C:/Local", {"Everything", "Everything.exe"})));
    system.roots[UninstallRoot::kCurrentUser] = {{"Broken", std::nullopt}, {"NoName", Entry("")}};
    EXPECT_FALSE(FindInstalledEverything(system));

    const std::string local = J("C:/Local", {"Everything", "Everything.exe"});
    system.files = {local};
    EXPECT_EQ(FindInstalledEverything(system), (EverythingInstall{local, {}}));

    // A matching entry without a usable path takes the default path, with the entry's version.
    system.roots[UninstallRoot::kLocalMachine] = {{"E", Entry("Everything", "C:/Nowhere", {}, "1.5")}};
    EXPECT_EQ(FindInstalledEverything(system), (EverythingInstall{local, std::string("1.5")}));
}

TEST(EverythingInstall, StartUsesStartupArgumentThenRetriesPlain) {
    FakeInstallSystem system;
    system.files = {"C:/E/Everything.exe"};
    ASSERT_TRUE(StartInstalledEverything(system, "C:/E/Everything.exe"));
    ASSERT_EQ(system.spawns.size(), 1u);
    EXPECT_EQ(system.spawns[0].second, std::vector<std::string>{"-startup"});
    EXPECT_EQ(system.spawnDirs[0], "C:/E");

    system.spawns.clear();
    system.failSpawns = 1;
    ASSERT_TRUE(StartInstalledEverything(system, "C:/E/Everything.exe"));
    ASSERT_EQ(system.spawns.size(), 2u);
    EXPECT_TRUE(system.spawns[1].second.empty());

    system.spawns.clear();
    system.failSpawns = 2;
    auto failed = StartInstalledEverything(system, "C:/E/Everything.exe");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(),
              "Failed to start installed Everything C:/E/Everything.exe: The parameter is incorrect. (os error 87)");

    auto missing = StartInstalledEverything(system, "C:/F/Everything.exe");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Installed Everything executable not found: C:/F/Everything.exe");
    system.files.insert("Everything.exe");
    EXPECT_EQ(StartInstalledEverything(system, "Everything.exe").error(),
              "Failed to resolve Everything parent directory for Everything.exe");
}

}  // namespace
}  // namespace pinnacove::search
