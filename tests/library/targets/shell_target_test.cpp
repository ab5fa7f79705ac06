/*
 * Checks functions that work on target strings alone, using tables of input and expected output.
 * The first groups cover recognising shell namespace and apps folder targets and taking an
 * extension from a path. The icon plan builds on the same forms: it picks a kind of icon and a
 * normalised key, so different spellings of one target share a key. The last test covers looking
 * up a category by name, with its order of preference.
 */
#include <gtest/gtest.h>

#include "ai/category_lookup.h"
#include "library/targets/shell_target.h"
#include "search/search_icon_plan.h"

namespace pinnacove::icons {
namespace {

TEST(ParseShellNamespaceTarget, AcceptsTheFourGuidFormsAndNothingElse) {
    const std::optional<std::string> kThisPc = "::{20d04fe0-3aea-1069-a2d8-08002b30309d}";
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    // Each accepted spelling ends in one form: "::", braces, lower case and hyphens. Outer blanks
    // and trailing separators of both kinds are dropped, but anything else after the brace, such
    // as a child item, refuses the target. The refused GUIDs have a 'g' for a hex digit, a ':' for
    // a hyphen, and 31 digits instead of 32.
    const Case cases[] = {
        {"SHELL:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\\\", kThisPc},
        {"  ::{20d04fe0-3aea-1069-a2d8-08002b30309d}/\\/ ", kThisPc},
        {"::{20D04FE03AEA1069A2D808002B30309D}", kThisPc},
        {"::{{20D04FE0-3AEA-1069-A2D8-08002B30309D}}", kThisPc},
        {"::{urn:uuid:20d04fe0-3aea-1069-a2d8-08002b30309d}", kThisPc},
        {"::{URN:UUID:20d04fe0-3aea-1069-a2d8-08002b30309d}", kThisPc},
        {"::{20d04fe0-3aea-1069-a2d8-08002b30309d}\\Child", std::nullopt},
        {"::{20d04fe0-3aea-1069-a2d8-08002b30309d}x", std::nullopt},
        {"shell:Downloads", std::nullopt},
        {"::{}", std::nullopt},
        {"{20d04fe0-3aea-1069-a2d8-08002b30309d}", std::nullopt},
        {"::{20d04fe0-3aea-1069-a2d8-08002b30309g}", std::nullopt},
        {"::{20d04fe0:3aea-1069-a2d8-08002b30309d}", std::nullopt},
        {"::{20d04fe03aea1069a2d808002b30309}", std::nullopt},
        {"\\\\//", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseShellNamespaceTarget(c.input), c.expected) << c.input;
        // The yes/no check must agree with the parser on every input.
        EXPECT_EQ(IsShellNamespaceTarget(c.input), c.expected.has_value()) << c.input;
    }
}

TEST(AppsFolderTargets, RecogniseTheLaunchFormsAndTakeTheIdVerbatim) {
    EXPECT_TRUE(IsAppsFolderTarget("  Shell:AppsFolder\\Microsoft.App!Main"));
    EXPECT_TRUE(IsAppsFolderTarget("SHELL:APPS\\x"));
    // The backslash is part of the prefix: with it the target counts even when no id follows,
    // without it not.
    EXPECT_TRUE(IsAppsFolderTarget("shell:appsfolder\\"));
    EXPECT_FALSE(IsAppsFolderTarget("shell:appsfolder"));
    // The GUID form is not a launch form here, although AppsFolderAppId below does take an id from
    // it.
    EXPECT_FALSE(IsAppsFolderTarget("::{4234d49b-0245-4df3-b780-3893943456e1}\\App"));

    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App",
         "Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"},
        {"SHELL:apps\\Foo.Bar", "Foo.Bar"},
        {"::{4234d49b-0245-4df3-b780-3893943456e1}\\\\\\  My.App ", "My.App"},
        {"::{4234D49B-0245-4DF3-B780-3893943456E1}\\My.App", std::nullopt},
        {"shell:appsfolder\\", std::nullopt},
        {"shell:appsfolder\\\\ \\", "\\"},
        {"C:\\apps\\x.exe", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AppsFolderAppId(c.input), c.expected) << c.input;
}

TEST(LowerExtension, TakesTheLastComponentsLastDot) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Only ASCII letters are lowered, so "ÄB" becomes "Äb". A leading dot, a final dot and ".."
    // all give an empty extension.
    const Case cases[] = {
        {"C:\\Dir.With.Dots\\File.TXT", "txt"},
        {"C:/a/archive.tar.GZ", "gz"},
        {"C:\\a\\.gitignore", ""},
        {"C:\\a\\noext", ""},
        {"C:\\a\\name.", ""},
        {"C:\\a\\Ä.ÄB", "Äb"},
        {"", ""},
        {"C:\\a\\..", ""},
        {"C:\\a\\b.Lnk\\", "lnk"},
    };
    for (const Case& c : cases) EXPECT_EQ(LowerExtension(c.input), c.expected) << c.input;
}

TEST(PlanIcon, SortsPathsIntoTheFourPlans) {
    struct Case {
        const char* path;
        bool folder;
        IconPlanKind kind;
        const char* key;
    };
    // Thumbnails and path icons are keyed by the whole trimmed path, lowered with Unicode rules,
    // so "ÄRGER" becomes "ärger". Type icons are keyed by extension alone, so all .txt files share
    // one. The folder flag outranks the extension: Photos.png as a folder gets a path icon. Apps
    // folder targets are rewritten to their GUID form before lowering.
    const Case cases[] = {
        {" C:\\Pics\\ÄRGER.PNG ", false, IconPlanKind::kThumbnail, "c:\\pics\\ärger.png"},
        {"C:\\Apps\\Tool.EXE", false, IconPlanKind::kPathIcon, "c:\\apps\\tool.exe"},
        {"C:\\Docs\\Notes.TXT", false, IconPlanKind::kTypeIcon, "txt"},
        {"C:\\Docs\\README", false, IconPlanKind::kTypeIcon, ""},
        {"C:\\Photos.png", true, IconPlanKind::kPathIcon, "c:\\photos.png"},
        {"C:\\x\\Report.Settingcontent-MS", false, IconPlanKind::kPathIcon, "c:\\x\\report.settingcontent-ms"},
        {"shell:AppsFolder\\Microsoft.App_8we!Main", false, IconPlanKind::kShellItem,
         "::{4234d49b-0245-4df3-b780-3893943456e1}\\microsoft.app_8we!main"},
        {"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true, IconPlanKind::kShellItem,
         "::{20d04fe0-3aea-1069-a2d8-08002b30309d}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanIcon(c.path, c.folder), (IconPlan{c.kind, c.key})) << c.path;
    }
}

TEST(LookupByNameIgnoreCase, ExactBeatsLongestPartBeatsEarlier) {
    using records::IconCategoryEntry;
    const std::vector<IconCategoryEntry> entries = {
        {"Visual", "word"},  {"visual studio", "phrase"}, {"  ", "blank"},
        {"vs", "too short"}, {"Studio Code", "tie-b"},    {"VISUAL STUDIO CODE", " Exact "},
    };
    // The name is trimmed and compared without case, but the category comes back exactly as
    // stored, blanks included.
    EXPECT_EQ(LookupByNameIgnoreCase(" visual studio code ", entries), " Exact ");
    // Both "Visual" and "visual studio" occur in this name, and the longer one wins although it
    // comes second in the list.
    EXPECT_EQ(LookupByNameIgnoreCase("Visual Studio 2022", entries), "phrase");
    EXPECT_EQ(LookupByNameIgnoreCase("VS", entries), "too short");
    // "vs" occurs in "vsx" but is too short for a partial match. As a whole name, in the check
    // above, it still counts.
    EXPECT_EQ(LookupByNameIgnoreCase("vsx", entries), std::nullopt);
    // A blank name finds nothing, not even the blank entry.
    EXPECT_EQ(LookupByNameIgnoreCase("   ", entries), std::nullopt);

    const std::vector<IconCategoryEntry> tie = {{"abcd", "first"}, {"efgh", "second"}};
    // Both parts have four letters, so the list order decides, not the position in the name, where
    // "efgh" comes first.
    EXPECT_EQ(LookupByNameIgnoreCase("efgh abcd", tie), "first");
    const std::vector<IconCategoryEntry> unicodeCase = {{"ÄRGER", "de"}};
    EXPECT_EQ(LookupByNameIgnoreCase("ärger app", unicodeCase), "de");
}

}  // namespace
}  // namespace pinnacove::icons
