// The verb of a chosen shell menu entry and the rename test.
#include "shell_integration/context_menu/shell_menu_verb.h"

#include <gtest/gtest.h>

namespace pinnacove::context_menu {
namespace {

std::string Buffer(std::string_view bytes) {
    std::string buffer(kVerbBufferSize, '\0');
    buffer.replace(0, bytes.size(), bytes);
    return buffer;
}

TEST(ShellMenuVerb, DecodesUpToTheFirstZero) {
    const std::pair<std::string, std::string> cases[] = {
        {Buffer("open"), "open"},
        {Buffer(" properties\t"), "properties"},
        {Buffer(std::string("copy\0junk", 9)), "copy"},
        {Buffer(""), ""},
        {Buffer("bad\xff"), "bad\xEF\xBF\xBD"},
        {Buffer("中文"), "中文"},
        {std::string(kVerbBufferSize, 'v'), std::string(kVerbBufferSize, 'v')},  // no zero at all
    };
    for (const auto& [buffer, verb] : cases) EXPECT_EQ(DecodeVerbBuffer(buffer), verb);
}

TEST(ShellMenuVerb, RenameIgnoringAsciiCaseOnly) {
    EXPECT_TRUE(IsRenameVerb("rename"));
    EXPECT_TRUE(IsRenameVerb("ReNaMe"));
    EXPECT_FALSE(IsRenameVerb("renamed"));
    EXPECT_FALSE(IsRenameVerb("rename "));
    EXPECT_FALSE(IsRenameVerb(""));
}

TEST(ShellMenuTexts, ParseFailureNamesThePathUnchanged) {
    EXPECT_EQ(ParseFailureText(" C:\\x ", "The system cannot find the file specified. (0x80070002)"),
              "Windows Shell 无法解析目标路径 ` C:\\x `：The system cannot find the file specified. (0x80070002)");
}

}  // namespace
}  // namespace pinnacove::context_menu
