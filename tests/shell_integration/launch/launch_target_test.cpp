#include "shell_integration/launch/launch_target.h"

#include <gtest/gtest.h>

namespace pinnacove::launch {
namespace {

TEST(ChooseLaunch, TellsShellItemsStoreAppsAndEverythingElseApart) {
    struct Case {
        const char* path;
        LaunchCase kind;
        const char* argument;
    };
    const Case cases[] = {
        {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", LaunchCase::kShellItem,
         "shell:::{20d04fe0-3aea-1069-a2d8-08002b30309d}"},
        // Prefixed: Explorer gets the canonical item once, never "shell:shell:::{...}".
        {"Shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\", LaunchCase::kShellItem,
         "shell:::{20d04fe0-3aea-1069-a2d8-08002b30309d}"},
        {"::{not-a-guid}", LaunchCase::kOther, ""},
        {"shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", LaunchCase::kStoreApp,
         "shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"},
        {"C:\\Program Files\\Tool\\tool.exe", LaunchCase::kOther, ""},
        {"https://h/?a=1&b=2", LaunchCase::kOther, ""},
        {"", LaunchCase::kOther, ""},
    };
    for (const Case& c : cases) {
        const LaunchChoice choice = ChooseLaunch(c.path);
        EXPECT_EQ(choice.kind, c.kind) << c.path;
        EXPECT_EQ(choice.explorerArgument, c.argument) << c.path;
    }
}

class FakeLaunch final : public LaunchPlatform {
public:
    Status StartExplorer(const std::string& argument) override {
        calls.push_back("explorer " + argument);
        return failure.empty() ? Status() : Status(Err(failure));
    }
    Status ShellOpen(const std::string& path) override {
        calls.push_back("open " + path);
        return failure.empty() ? Status() : Status(Err(failure));
    }
    bool RevealRunningApp(const std::string& path) override {
        calls.push_back("reveal " + path);
        return revealed;
    }
    std::vector<std::string> calls;
    std::string failure;
    bool revealed = false;
};

// A file without an associated program is offered to the "open with" chooser; any other
// outcome of the first, quiet attempt is the answer.
TEST(OpenThroughShell, AFileWithoutAProgramGetsTheChooser) {
    const struct {
        std::uint32_t open;
        std::uint32_t chooser;
        bool chooserAsked;
        std::uint32_t result;
    } cases[] = {
        {0, 0, false, 0},
        {2, 0, false, 2},
        {193, 0, false, 193},
        {kNoAssociationError, 0, true, 0},
        {kNoAssociationError, kCancelledError, true, 0},
        // A chooser the system cannot show (E_NOTIMPL) leaves the missing association as the cause.
        {kNoAssociationError, 0x80004001u, true, kNoAssociationError},
    };
    for (const auto& c : cases) {
        bool chooserAsked = false;
        const std::uint32_t result = OpenThroughShell([&] { return c.open; },
                                                      [&] {
                                                          chooserAsked = true;
                                                          return c.chooser;
                                                      });
        EXPECT_EQ(chooserAsked, c.chooserAsked) << c.open << " " << c.chooser;
        EXPECT_EQ(result, c.result) << c.open << " " << c.chooser;
    }
}

TEST(LaunchTarget, OnlyOrdinaryTargetsTryARevealFirst) {
    FakeLaunch platform;
    EXPECT_TRUE(LaunchTarget("shell:AppsFolder\\App!Id", platform));
    EXPECT_TRUE(LaunchTarget("::{20d04fe0-3aea-1069-a2d8-08002b30309d}", platform));
    EXPECT_TRUE(LaunchTarget("C:\\a&calc.txt", platform));
    platform.revealed = true;
    EXPECT_TRUE(LaunchTarget("C:\\Apps\\tool.exe", platform));
    EXPECT_EQ(platform.calls,
              (std::vector<std::string>{"explorer shell:AppsFolder\\App!Id",
                                        "explorer shell:::{20d04fe0-3aea-1069-a2d8-08002b30309d}",
                                        "reveal C:\\a&calc.txt", "open C:\\a&calc.txt", "reveal C:\\Apps\\tool.exe"}));
}

TEST(LaunchTarget, FailuresNameTheCaseAndThePathAsReceived) {
    FakeLaunch platform;
    platform.failure = "The system cannot find the file specified. (os error 2)";
    const std::pair<const char*, const char*> cases[] = {
        {" Shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
         "Failed to launch special shell item ` Shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}`: The system cannot "
         "find the file specified. (os error 2)"},
        {"shell:apps\\X",
         "Failed to launch store app `shell:apps\\X`: The system cannot find the file specified. (os "
         "error 2)"},
        {"C:\\missing.txt", "Failed to launch: The system cannot find the file specified. (os error 2)"},
    };
    for (const auto& [path, message] : cases) {
        const Status launched = LaunchTarget(path, platform);
        ASSERT_FALSE(launched) << path;
        EXPECT_EQ(launched.error(), message);
    }
}

TEST(QuoteCommandLineArgument, HostileTextsRoundTripThroughTheArgumentSplitter) {
    const std::string texts[] = {
        "",
        "plain",
        "with blank",
        "tab\there",
        "shell:::{20d04fe0-3aea-1069-a2d8-08002b30309d}",
        "C:\\Program Files\\",
        "C:\\dir\\\\",
        "a\"b",
        "\"quoted\"",
        "\\\"",
        "ends with backslash\\",
        "x&calc.txt",
        "https://h/?a=1&b=2",
        "%PATH%",
        "a|b^c<d>e",
        "\" & calc & \"",
        "中文 路径\\文件.txt",
    };
    for (const std::string& text : texts) {
        const std::string line =
            QuoteCommandLineArgument("C:\\Windows\\explorer.exe") + " " + QuoteCommandLineArgument(text);
        const std::vector<std::string> split = SplitCommandLineArguments(line);
        ASSERT_EQ(split.size(), 2u) << line;
        EXPECT_EQ(split[1], text) << line;
    }
    EXPECT_EQ(QuoteCommandLineArgument(""), "\"\"");
    EXPECT_EQ(QuoteCommandLineArgument("a b"), "\"a b\"");
    EXPECT_EQ(QuoteCommandLineArgument("C:\\a b\\"), "\"C:\\a b\\\\\"");
    EXPECT_EQ(QuoteCommandLineArgument("C:\\ab\\"), "C:\\ab\\");
}

TEST(SplitCommandLineArguments, FollowsTheSystemRules) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"p a b", {"a", "b"}},
        {"p \"a b\" c", {"a b", "c"}},
        {"p a\\\\\\\"b", {"a\\\"b"}},
        {"p a\\\\b", {"a\\\\b"}},
        {"p \"\"", {""}},
        {"p   ", {}},
    };
    for (const auto& [line, arguments] : cases) {
        std::vector<std::string> split = SplitCommandLineArguments(line);
        ASSERT_FALSE(split.empty()) << line;
        split.erase(split.begin());
        EXPECT_EQ(split, arguments) << line;
    }
}

}  // namespace
}  // namespace pinnacove::launch
