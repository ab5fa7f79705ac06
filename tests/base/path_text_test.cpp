#include "base/path_text.h"

#include <gtest/gtest.h>

#include "library/targets/shell_target.h"

namespace pinnacove {
namespace {

TEST(PathText, FileSystemPathsMustBeWholeAbsoluteAndNameNoDevice) {
    const std::string accepted[] = {"C:\\",
                                    "c:/Users/me/file.txt",
                                    "D:\\dir\\console.log",
                                    "C:\\dir\\CONTENT\\nullable.txt",
                                    "\\\\server\\share",
                                    "\\\\server\\share\\dir\\file",
                                    "\\\\?\\C:\\very\\long\\path",
                                    "\\\\?\\UNC\\server\\share\\file",
                                    "C:\\中文\\文件.txt"};
    for (const std::string& path : accepted) EXPECT_EQ(FileSystemPathProblem(path), std::nullopt) << path;
#ifndef _WIN32
    EXPECT_EQ(FileSystemPathProblem("/tmp/file"), std::nullopt);
    EXPECT_EQ(FileSystemPathProblem("/tmp/nul"), "the path names the device `nul`");
#endif

    const std::pair<std::string, std::string> refused[] = {
        {std::string("C:\\Windows\\notepad.exe\0.txt", 27), "the path contains a NUL character"},
        {"..\\..\\windows\\win.ini", "the path is not absolute"},
        {"file.txt", "the path is not absolute"},
        {"C:file.txt", "the path is not absolute"},
        {"C:", "the path is not absolute"},
        {"\\Windows\\win.ini", "the path is not absolute"},
        {"\\\\server", "the path is not absolute"},
        {"", "the path is not absolute"},
        {"CON", "the path is not absolute"},
        {"C:\\dir\\CON", "the path names the device `CON`"},
        {"C:\\dir\\nul.txt", "the path names the device `nul`"},
        {"C:\\dir\\COM1 .log", "the path names the device `COM1`"},
        {"C:\\dir\\aux:stream", "the path names the device `aux`"},
        {"C:\\CONIN$", "the path names the device `CONIN$`"},
        {"C:\\dir\\lpt\xC2\xB9", "the path names the device `lpt\xC2\xB9`"},
        {"\\\\server\\share\\PRN", "the path names the device `PRN`"},
        {"\\\\.\\PhysicalDrive0", "the path is in a device namespace"},
        {"\\\\?\\GLOBALROOT\\Device\\Null", "the path is in a device namespace"},
    };
    for (const auto& [path, problem] : refused) EXPECT_EQ(FileSystemPathProblem(path), problem) << path;
}

TEST(PathText, ShellTargetsAlsoTakeNamespaceItemsAndWebAddressesButNeverANul) {
    const std::string accepted[] = {"",
                                    "  ",
                                    " C:\\Windows\\win.ini ",
                                    "::{20d04fe0-3aea-1069-a2d8-08002b30309d}",
                                    "shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App",
                                    "Shell:Desktop",
                                    "https://example.com/a",
                                    "HTTP://example.com"};
    for (const std::string& path : accepted) EXPECT_EQ(icons::ShellTargetProblem(path), std::nullopt) << path;

    const std::pair<std::string, std::string> refused[] = {
        {std::string("shell:Desktop\0x", 15), "the path contains a NUL character"},
        {std::string("https://a.example/\0", 19), "the path contains a NUL character"},
        {"..\\..\\windows\\win.ini", "the path is not absolute"},
        {"NUL", "the path is not absolute"},
        {"ftp://example.com", "the path is not absolute"},
        {"C:\\dir\\con.txt", "the path names the device `con`"},
    };
    for (const auto& [path, problem] : refused) EXPECT_EQ(icons::ShellTargetProblem(path), problem) << path;
}

}  // namespace
}  // namespace pinnacove
