// Finding and starting Everything against the real registry, file system and process start
// (under Wine): uninstall entries written as fixtures under HKCU and removed afterwards, a
// stand-in program that records how it was started, and the start-up with no installation.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/paths.h"
#include "base/process.h"
#include "base/text_encoding.h"
#include "commands/search.h"
#include "search/runtime/everything_install.h"
#include "search/runtime/uninstall_fixture.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove::search {
namespace {
namespace fs = std::filesystem;

using testing::UninstallFixture;

fs::path HelperPath() {
    auto exe = fs::path(pinnacove::ExecutablePath().value()).parent_path();
    return exe / "record_args.exe";
}

TEST(EverythingInstallWin32, UninstallEntriesAreReadAsStored) {
    pinnacove::testing::TempDir dir;
    fs::create_directories(dir.path() / "Everything Tools");
    const fs::path exe = dir.path() / "Everything Tools" / "Everything.exe";
    std::ofstream(exe) << "MZ";
    UninstallFixture fixture;
    // Registry order puts "Aaa..." first: a hyphenated name does not match and is passed over.
    fixture.Add(L"AaaPinnacoveTestHyphen",
                {{L"DisplayName", L"Everything-1.5a"}, {L"InstallLocation", dir.path().wstring()}});
    fixture.Add(L"AabPinnacoveTestEverything",
                {{L"DisplayName", L"  EVERYTHING 1.4.1.1026 (x64) "},
                 {L"InstallLocation", L"\"" + (dir.path() / "Everything Tools").wstring() + L"\\\""},
                 {L"DisplayVersion", L" 1.4.1.1026 "}});
    auto found = FindInstalledEverything(SystemInstallSystem());
    ASSERT_TRUE(found);
    EXPECT_TRUE(fs::equivalent(PathFromUtf8(found->exePath), exe)) << found->exePath;
    EXPECT_EQ(found->version, " 1.4.1.1026 ");
}

TEST(EverythingInstallWin32, StartPassesStartupInTheExecutablesFolder) {
    pinnacove::testing::TempDir dir;
    const fs::path copy = dir.path() / "Everything.exe";
    fs::copy_file(HelperPath(), copy);
    ASSERT_TRUE(StartInstalledEverything(SystemInstallSystem(), PathToUtf8(copy)));
    const fs::path record = dir.path() / "started.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(record));
    std::ifstream in(record, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    const auto newline = text.find(L'\n');
    ASSERT_NE(newline, std::wstring::npos);
    EXPECT_TRUE(fs::equivalent(fs::path(text.substr(0, newline)), dir.path()));
    EXPECT_EQ(text.substr(newline + 1), L"-startup\n");
}

TEST(SearchRuntimeWin32, NoInstallationFailsNotFoundAndCopiesNothing) {
    pinnacove::testing::TestApp app;
    auto answer = pinnacove::testing::DispatchAndWait(app.handle(), "search_files", {{"query", {{"keyword", "x"}}}},
                                                      std::chrono::seconds(20));
    ASSERT_TRUE(answer.answered);
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(nlohmann::json::parse(answer.json), "EverythingNotFound: Installed Everything was not found");
    auto status = pinnacove::testing::DispatchAndWait(app.handle(), "get_search_runtime_status",
                                                      nlohmann::json::object(), std::chrono::seconds(5));
    EXPECT_EQ(
        status.json,
        R"({"state":"not_installed","provider":null,"message":"EverythingNotFound: Installed Everything was not found"})");
    EXPECT_FALSE(fs::exists(app.dataDir() / "everything-sdk"));
    commands::ShutdownSearchRuntime(app.handle());
}

}  // namespace
}  // namespace pinnacove::search
