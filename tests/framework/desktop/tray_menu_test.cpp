/*
 * Checks the parts of the tray menu that need no window: the model of entries and the conversion
 * of texts for display. TrayMenuModel::Create validates the entries; after that, items are reached
 * by id to change them and by command number to find which one was chosen. The text tests cover
 * ampersands in labels and the length limit of tooltips, counted in UTF-16 units.
 */
#include "framework/desktop/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pinnacove {
namespace {

using framework::TrayMenuEntry;
using framework::TrayMenuModel;

// Disabled and enabled items are mixed with separators, so one menu serves both the change tests
// and the command tests.
std::vector<TrayMenuEntry> LaunchpadMenu() {
    return {
        TrayMenuEntry::Item("tray-status", "Launchpad: hidden", false),
        TrayMenuEntry::Separator(),
        TrayMenuEntry::Item("tray-toggle-launchpad", "Show Launchpad"),
        TrayMenuEntry::Item("tray-open-settings", "Open Settings"),
        TrayMenuEntry::Separator(),
        TrayMenuEntry::Item("tray-quit", "Quit Pinnacove"),
    };
}

TEST(TrayMenuModel, RefusesItemsWithoutAnIdOrWithATakenOne) {
    const struct {
        std::vector<TrayMenuEntry> entries;
        // The full message is compared, so rewording an error means changing it here too.
        const char* error;
    } cases[] = {
        {{TrayMenuEntry::Item("", "Nameless")}, "Failed to build the tray menu: an item has no id"},
        {{TrayMenuEntry::Item("a", "One"), TrayMenuEntry::Separator(), TrayMenuEntry::Item("a", "Two")},
         "Failed to build the tray menu: the item id `a` is used twice"},
    };
    for (const auto& c : cases) {
        const auto model = TrayMenuModel::Create(c.entries);
        ASSERT_FALSE(model);
        EXPECT_EQ(model.error(), c.error);
    }
    // Separators need no id, however many there are.
    EXPECT_TRUE(TrayMenuModel::Create({TrayMenuEntry::Separator(), TrayMenuEntry::Separator()}));
}

TEST(TrayMenuModel, ChangesTextsAndFlagsOfKnownItemsOnly) {
    auto model = TrayMenuModel::Create(LaunchpadMenu());
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->SetText("tray-status", "启动台当前: 已显示"));
    ASSERT_TRUE(model->SetEnabled("tray-quit", false));
    // Find is called again after the changes, so this sees the model's own state and not a copy
    // taken earlier.
    EXPECT_EQ(model->Find("tray-status")->text, "启动台当前: 已显示");
    EXPECT_FALSE(model->Find("tray-quit")->enabled);
    EXPECT_TRUE(model->Find("tray-open-settings")->enabled);

    const auto text = model->SetText("tray-missing", "x");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "Failed to set the text of tray menu item `tray-missing`: no such item");
    const auto flag = model->SetEnabled("", true);  // separators have no id to reach them by
    ASSERT_FALSE(flag);
    EXPECT_EQ(flag.error(), "Failed to enable or disable tray menu item ``: no such item");
    // The failed call with an empty id must not have altered the separator, whose id is empty as
    // well.
    EXPECT_EQ(model->Entries()[1], TrayMenuEntry::Separator());
}

TEST(TrayMenuModel, CommandNumbersNameItemsButNeverSeparators) {
    auto model = TrayMenuModel::Create(LaunchpadMenu());
    ASSERT_TRUE(model);
    const auto& entries = model->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Goes from index to command and back, so the two functions are tested as each other's
        // inverse without fixing the numbers.
        const auto* item = model->ItemOfCommand(TrayMenuModel::CommandOf(i));
        if (entries[i].separator) {
            EXPECT_EQ(item, nullptr) << i;
        } else {
            ASSERT_NE(item, nullptr) << i;
            EXPECT_EQ(item->id, entries[i].id);
        }
    }
    // 0 is "nothing chosen"; numbers past the end and 16-bit wrap-arounds name nothing.
    EXPECT_EQ(model->ItemOfCommand(0), nullptr);
    // Six entries use commands 1 to 6, so this asks for 7, the first number past the end.
    EXPECT_EQ(model->ItemOfCommand(static_cast<std::uint32_t>(entries.size()) + 1), nullptr);
    // Cut to 16 bits, 0x10001 would become 1 and wrongly name the status item.
    EXPECT_EQ(model->ItemOfCommand(0x10001), nullptr);
}

TEST(TrayMenuText, LabelsShowAmpersandsAsThemselves) {
    const struct {
        const char* text;
        // Windows menus take a single & as the mark of an access key and show && as one &. Each &
        // is therefore doubled, so "&&" turns into four.
        std::u16string label;
    } cases[] = {
        {"Quit Pinnacove", u"Quit Pinnacove"},
        {"Tom & Jerry", u"Tom && Jerry"},
        {"&&", u"&&&&"},
        {"&", u"&&"},
        {"退出 Pinnacove", u"退出 Pinnacove"},
        {"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(framework::MenuLabel(c.text), c.label) << c.text;
}

TEST(TrayMenuText, TooltipsAreCutToTheNotificationAreaLimitBetweenCharacters) {
    const std::string emoji = "\U0001F680";  // two UTF-16 units
    const struct {
        std::string text;
        // The expected length in UTF-16 units, which differs from the byte count of the UTF-8
        // input: the emoji is 4 bytes but 2 units.
        std::size_t units;
    } cases[] = {
        {"Pinnacove", 9},
        {std::string(127, 'a'), 127},
        {std::string(200, 'a'), 127},
        {std::string(125, 'a') + emoji, 127},
        // The pair would straddle the limit: it goes as a whole.
        {std::string(126, 'a') + emoji + "b", 126},
        {std::string(126, 'a') + "b" + emoji, 127},
    };
    for (const auto& c : cases) {
        const std::u16string tip = framework::TooltipText(c.text);
        EXPECT_EQ(tip.size(), c.units) << c.text;
        // back() on an empty string is undefined, so the test has to stop here if nothing is left.
        ASSERT_FALSE(tip.empty());
        // 0xD800 to 0xDBFF are the first halves of surrogate pairs. One at the end means that a
        // character was cut in two.
        EXPECT_FALSE(tip.back() >= 0xD800 && tip.back() <= 0xDBFF) << "a lone high surrogate ends " << c.text;
    }
    // Chinese characters are one unit each.
    std::string chinese;
    // Each character takes 3 bytes, so the 390 bytes would be cut to 42 characters if the limit
    // counted bytes; counting units keeps 127.
    for (int i = 0; i < 130; ++i) chinese += "启";
    EXPECT_EQ(framework::TooltipText(chinese), std::u16string(127, u'启'));
}

}  // namespace
}  // namespace pinnacove
