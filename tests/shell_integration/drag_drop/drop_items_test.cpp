// The portable half of native drag and drop: the effect choice, the item merge and the payload.
#include "shell_integration/drag_drop/drop_items.h"

#include <gtest/gtest.h>

namespace pinnacove::drag_drop {
namespace {

using records::NativeFileDragEventType;
using records::NativeFileDragItem;

TEST(DropEffect, CopyThenLinkThenMoveThenNone) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {kEffectCopy | kEffectMove | kEffectLink, kEffectCopy},
        {kEffectCopy | kEffectLink, kEffectCopy},
        {kEffectMove | kEffectLink, kEffectLink},
        {kEffectMove, kEffectMove},
        {kEffectLink, kEffectLink},
        {kEffectNone, kEffectNone},
        {0x80000000U, kEffectNone},  // DROPEFFECT_SCROLL alone
    };
    for (const auto& [allowed, chosen] : cases) EXPECT_EQ(ChooseDropEffect(allowed), chosen) << allowed;
}

TEST(DropItems, ShellItemPaths) {
    const struct {
        std::optional<std::string> parsing, fileSystem;
        std::optional<std::string> path;
    } cases[] = {
        {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", std::nullopt, "::{20d04fe0-3aea-1069-a2d8-08002b30309d}"},
        {"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "C:\\ignored", "::{20d04fe0-3aea-1069-a2d8-08002b30309d}"},
        {"C:\\Users\\a\\file.txt", "C:\\Users\\a\\file.txt", "C:\\Users\\a\\file.txt"},
        {std::nullopt, "D:\\x.txt", "D:\\x.txt"},
        {"::{not-a-guid}", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto item = ShellItemToDragItem(c.parsing, c.fileSystem, "Name");
        ASSERT_EQ(item.has_value(), c.path.has_value()) << c.parsing.value_or("-");
        if (item) {
            EXPECT_EQ(item->path, *c.path);
            EXPECT_EQ(item->displayName, "Name");
        }
    }
}

TEST(DropItems, FirstOccurrenceOfALowerCasedPathWins) {
    const std::vector<NativeFileDragItem> shell = {{"C:\\Docs\\Report.TXT", "Report"}, {"::{guid}", "Thing"}};
    const std::vector<NativeFileDragItem> files = {{"c:\\docs\\report.txt", std::nullopt},
                                                   {"C:\\ÄPFEL.txt", std::nullopt},
                                                   {"C:\\äpfel.txt", std::nullopt},
                                                   {"C:\\other.txt", std::nullopt}};
    const std::vector<NativeFileDragItem> expected = {{"C:\\Docs\\Report.TXT", "Report"},
                                                      {"::{guid}", "Thing"},
                                                      {"C:\\ÄPFEL.txt", std::nullopt},
                                                      {"C:\\other.txt", std::nullopt}};
    EXPECT_EQ(MergeDropItems(shell, files), expected);
    EXPECT_TRUE(MergeDropItems({}, {}).empty());
}

TEST(DropPayload, FieldsInOrderAndDisplayNameLeftOutWhenAbsent) {
    EXPECT_EQ(NativeFileDragPayloadJson(NativeFileDragEventType::kEnter,
                                        {{"C:\\a.txt", "a"}, {"C:\\b \"q\".txt", std::nullopt}}),
              R"({"eventType":"enter","items":[{"path":"C:\\a.txt","displayName":"a"},)"
              R"({"path":"C:\\b \"q\".txt"}],"paths":["C:\\a.txt","C:\\b \"q\".txt"]})");
    EXPECT_EQ(NativeFileDragPayloadJson(NativeFileDragEventType::kLeave, {}),
              R"({"eventType":"leave","items":[],"paths":[]})");
    EXPECT_EQ(std::string(kNativeFileDragEvent).size(), 28U);
}

}  // namespace
}  // namespace pinnacove::drag_drop
