#include <gtest/gtest.h>

#include "base/unicode.h"

namespace pinnacove {
namespace {

TEST(ToLowerFull, FollowsTheUnicodeTablesNotAscii) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Program Files\\App.EXE", "c:\\program files\\app.exe"},
        {"ÄPFEL ÉTÉ", "äpfel été"},
        {"ΑΘΗΝΑ", "αθηνα"},
        {"\u0130stanbul", "i\u0307stanbul"},  // dotted capital I lower-cases to two code points
        {"ΟΔΟΣ", "οδος"},                     // a word-final capital sigma takes the final form
        {"ΟΔΟΣ ΣΑ", "οδος σα"},
        {"Σ", "σ"},                    // alone it is not word-final
        {"ΟΔΟΣ'", "οδος'"},            // case-ignorable apostrophe after it is skipped
        {"\u212A", "k"},               // Kelvin sign
        {"\U00010400", "\U00010428"},  // Deseret, outside the basic plane
        {"ÀB\xFF", "àb\xFF"},          // stray bytes pass through
        {"已经是中文", "已经是中文"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(unicode::ToLowerFull(c.input), c.expected) << c.input;
}

TEST(ToLowerAscii, FoldsOnlyAToZ) {
    EXPECT_EQ(unicode::ToLowerAscii("SHELL:AppsFolder\\ÄB"), "shell:appsfolder\\Äb");
    EXPECT_TRUE(unicode::EqualsIgnoreAsciiCase("InternetShortcut", "INTERNETSHORTCUT"));
    EXPECT_FALSE(unicode::EqualsIgnoreAsciiCase("Ä", "ä"));
    EXPECT_TRUE(unicode::StartsWithIgnoreAsciiCase("Shell:apps\\x", "shell:APPS\\"));
    EXPECT_FALSE(unicode::StartsWithIgnoreAsciiCase("shell", "shell:"));
}

}  // namespace
}  // namespace pinnacove
