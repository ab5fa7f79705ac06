// Under Wine: the quoting against the system's own CommandLineToArgvW, and the shell start of
// targets whose names cmd would have re-parsed.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#include "shell_integration/launch/launch_target.h"

namespace pinnacove::launch {
namespace {

TEST(QuoteCommandLineArgumentWin32, MatchesCommandLineToArgvW) {
    const std::string texts[] = {"",
                                 "plain",
                                 "with blank",
                                 "tab\there",
                                 "C:\\Program Files\\",
                                 "C:\\dir\\\\",
                                 "a\"b",
                                 "\"quoted\"",
                                 "\\\"",
                                 "ends with backslash\\",
                                 "x&calc.txt",
                                 "%PATH%",
                                 "a|b^c<d>e",
                                 "\" & calc & \"",
                                 "中文 路径\\文件.txt"};
    for (const std::string& text : texts) {
        const std::string line =
            QuoteCommandLineArgument("C:\\Windows\\explorer.exe") + " " + QuoteCommandLineArgument(text);
        int count = 0;
        const win32::UniqueLocal<LPWSTR*> argv(CommandLineToArgvW(Utf8ToWide(line).c_str(), &count));
        ASSERT_TRUE(argv) << line;
        ASSERT_EQ(count, 2) << line;
        EXPECT_EQ(WideToUtf8(argv.Get()[1]), text) << line;
        EXPECT_EQ(SplitCommandLineArguments(line), (std::vector<std::string>{"C:\\Windows\\explorer.exe", text}));
    }
}

std::filesystem::path TempFile(const std::string& name, const std::string& contents) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("pinnacove-launch-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const auto file = folder / name;
    std::ofstream(file, std::ios::binary) << contents;
    return file;
}

// The system's text names the file the launch was about instead of its bare insert.
TEST(ShellOpenWin32, AFailureNamesTheFileInTheSystemsText) {
    const std::string path = TempFile("not a program.exe", "plain text, no executable header").string();
    const Status launched = LaunchTarget(path, SystemLaunchPlatform());
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().rfind("Failed to launch: ", 0), 0u) << launched.error();
    EXPECT_EQ(launched.error().find("%1"), std::string::npos) << launched.error();
    EXPECT_NE(launched.error().find(path), std::string::npos) << launched.error();
}

// Wine's shell tells a missing association only by its old result code and has no chooser: the
// failure names the missing association, not a stale or made-up cause.
TEST(ShellOpenWin32, AFileWithoutAProgramFailsWithTheMissingAssociationWhereNoChooserExists) {
    // Windows itself would show its chooser and wait for the user.
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP() << "needs Wine";
    const std::string path = TempFile("no program.pcvnoassoc", "data").string();
    const Status launched = LaunchTarget(path, SystemLaunchPlatform());
    ASSERT_FALSE(launched);
    EXPECT_TRUE(launched.error().ends_with("(os error 1155)")) << launched.error();
}

}  // namespace
}  // namespace pinnacove::launch
