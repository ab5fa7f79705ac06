// Under Wine: the quoting against the system's own CommandLineToArgvW, and the shell start of
// targets whose names cmd would have re-parsed.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pinnacove::launch
