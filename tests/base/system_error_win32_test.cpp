// Under Wine: the system's message texts with their first insert filled.
#include "base/win32/system_error.h"

#include <gtest/gtest.h>

namespace pinnacove::win32 {
namespace {

TEST(SystemErrorTextWin32, FillsTheFirstInsertWithTheSubject) {
    const std::pair<std::string, std::string> cases[] = {
        {"Bad EXE format for %1.", "Bad EXE format for C:\\a b\\tool.exe."},
        {"%1 is not a valid Win32 application.", "C:\\a b\\tool.exe is not a valid Win32 application."},
        {"The file %1!s! is busy; %2 waits.", "The file C:\\a b\\tool.exe is busy; %2 waits."},
        {"Insert %10 and %1", "Insert %10 and C:\\a b\\tool.exe"},
        {"No insert here: 100%", "No insert here: 100%"},
    };
    for (const auto& [message, filled] : cases) EXPECT_EQ(FillFirstInsert(message, "C:\\a b\\tool.exe"), filled);

    const std::string text = SystemErrorText(ERROR_BAD_EXE_FORMAT, "C:\\a b\\tool.exe");
    EXPECT_EQ(text.find("%1"), std::string::npos) << text;
    EXPECT_NE(text.find("C:\\a b\\tool.exe"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" (os error 193)")) << text;
}

}  // namespace
}  // namespace pinnacove::win32
