/*
 * Checks how shortcut text becomes a shortcut and is written back. Tables of inputs go through
 * ParseShortcut, whose result holds either a parsed value or an error text, and the value is then
 * written out with ShortcutText or, for the key alone, with KeyCodeName. Accepted spellings must
 * settle on one normalised form, and that form must parse to an equal value again. Rejected texts
 * must give an exact message. The tests share no state, so their order does not matter.
 */
#include "framework/desktop/shortcut.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pinnacove {
namespace {

using framework::KeyCode;
using framework::KeyCodeName;
using framework::ParseShortcut;
using framework::ShortcutText;

// One accepted text and the form it must be written back in. Several rows share a form because
// aliases such as Cmd, Command and Super collapse into one modifier.
struct NormalisedCase {
    const char* text;
    const char* normalised;
};

TEST(ShortcutText, NormalisesEveryModifierSpellingAndOrdersTheModifiers) {
    // The expected order is shift, control, alt, super, however the text was typed:
    // "Alt+Ctrl+Shift+Super+F5" comes out as "shift+control+alt+super+F5". CmdOrCtrl and its
    // relatives count as control, while plain Cmd counts as super.
    const NormalisedCase cases[] = {
        {"Ctrl+Space", "control+Space"},
        {"ctrl + space", "control+Space"},
        {"Shift+A", "shift+KeyA"},
        {"Control+A", "control+KeyA"},
        {"CmdOrCtrl+A", "control+KeyA"},
        {"CmdOrControl+A", "control+KeyA"},
        {"CommandOrCtrl+A", "control+KeyA"},
        {"CommandOrControl+A", "control+KeyA"},
        {"Alt+A", "alt+KeyA"},
        {"Option+A", "alt+KeyA"},
        {"Super+A", "super+KeyA"},
        {"Cmd+A", "super+KeyA"},
        {"Command+A", "super+KeyA"},
        {"sHiFt+cOmMaNdOrCoNtRoL+k", "shift+control+KeyK"},
        {"Shift+Ctrl+k", "shift+control+KeyK"},
        {"CTRL+SHIFT+K", "shift+control+KeyK"},
        {"Alt+Ctrl+Shift+Super+F5", "shift+control+alt+super+F5"},
        {"Super+Alt+Digit1", "alt+super+Digit1"},
        // A modifier named twice is still one modifier.
        {"Ctrl+Control+CmdOrCtrl+K", "control+KeyK"},
        // Tokens are trimmed of every Unicode white space, not only blanks.
        {"\tCtrl\u3000+\u00a0Space\n", "control+Space"},
        // A lone key parses; whoever needs a modifier checks for one.
        {"Space", "Space"},
        {"f13", "F13"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseShortcut(c.text);
        // Has to stop the test on failure, because the next line dereferences the result. The
        // error text is read only on that failing path, where there is one.
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(ShortcutText(*parsed), c.normalised) << c.text;
        // The normalised text reads back as the same shortcut.
        const auto again = ParseShortcut(ShortcutText(*parsed));
        ASSERT_TRUE(again) << again.error();
        // Compares the parsed values rather than their texts, so a difference that ShortcutText
        // does not print would still show.
        EXPECT_EQ(*again, *parsed) << c.text;
    }
}

// A key as a user may spell it, and the one code name it must be written as.
struct KeyCase {
    const char* name;
    const char* code;
};

TEST(ShortcutText, AcceptsEveryKeySpellingAndWritesTheUiEventsCode) {
    // The plus sign has no row because it separates tokens. The numpad key is reached by words
    // instead, as in "NumPlus" for NumpadAdd.
    const KeyCase cases[] = {
        {"A", "KeyA"},
        {"z", "KeyZ"},
        {"KeyA", "KeyA"},
        {"keyq", "KeyQ"},
        {"KEYZ", "KeyZ"},
        {"0", "Digit0"},
        {"9", "Digit9"},
        {"Digit0", "Digit0"},
        {"digit7", "Digit7"},
        {"F1", "F1"},
        {"f12", "F12"},
        {"F24", "F24"},
        {"`", "Backquote"},
        {"Backquote", "Backquote"},
        {"\\", "Backslash"},
        {"Backslash", "Backslash"},
        {"[", "BracketLeft"},
        {"BracketLeft", "BracketLeft"},
        {"]", "BracketRight"},
        {"BracketRight", "BracketRight"},
        {",", "Comma"},
        {"Comma", "Comma"},
        {"=", "Equal"},
        {"Equal", "Equal"},
        {"-", "Minus"},
        {"Minus", "Minus"},
        {".", "Period"},
        {"Period", "Period"},
        {"'", "Quote"},
        {"Quote", "Quote"},
        {";", "Semicolon"},
        {"Semicolon", "Semicolon"},
        {"/", "Slash"},
        {"Slash", "Slash"},
        {"Backspace", "Backspace"},
        {"CapsLock", "CapsLock"},
        {"Enter", "Enter"},
        {"Space", "Space"},
        {"Tab", "Tab"},
        {"Delete", "Delete"},
        {"End", "End"},
        {"Home", "Home"},
        {"Insert", "Insert"},
        {"PageDown", "PageDown"},
        {"PageUp", "PageUp"},
        {"PrintScreen", "PrintScreen"},
        {"ScrollLock", "ScrollLock"},
        {"NumLock", "NumLock"},
        {"Escape", "Escape"},
        {"Esc", "Escape"},
        {"ArrowUp", "ArrowUp"},
        {"Up", "ArrowUp"},
        {"ArrowDown", "ArrowDown"},
        {"Down", "ArrowDown"},
        {"ArrowLeft", "ArrowLeft"},
        {"Left", "ArrowLeft"},
        {"ArrowRight", "ArrowRight"},
        {"Right", "ArrowRight"},
        {"Pause", "Pause"},
        {"PauseBreak", "Pause"},
        {"Numpad0", "Numpad0"},
        {"Num0", "Numpad0"},
        {"Numpad9", "Numpad9"},
        {"num9", "Numpad9"},
        {"NumpadAdd", "NumpadAdd"},
        {"NumAdd", "NumpadAdd"},
        {"NumpadPlus", "NumpadAdd"},
        {"NumPlus", "NumpadAdd"},
        {"NumpadDecimal", "NumpadDecimal"},
        {"NumDecimal", "NumpadDecimal"},
        {"NumpadDivide", "NumpadDivide"},
        {"NumDivide", "NumpadDivide"},
        {"NumpadEnter", "NumpadEnter"},
        {"NumEnter", "NumpadEnter"},
        {"NumpadEqual", "NumpadEqual"},
        {"NumEqual", "NumpadEqual"},
        {"NumpadMultiply", "NumpadMultiply"},
        {"NumMultiply", "NumpadMultiply"},
        {"NumpadSubtract", "NumpadSubtract"},
        {"NumSubtract", "NumpadSubtract"},
        {"AudioVolumeUp", "AudioVolumeUp"},
        {"VolumeUp", "AudioVolumeUp"},
        {"AudioVolumeDown", "AudioVolumeDown"},
        {"VolumeDown", "AudioVolumeDown"},
        {"AudioVolumeMute", "AudioVolumeMute"},
        {"VolumeMute", "AudioVolumeMute"},
        {"MediaPlay", "MediaPlay"},
        {"MediaPause", "MediaPause"},
        {"MediaPlayPause", "MediaPlayPause"},
        {"MediaStop", "MediaStop"},
        {"MediaTrackNext", "MediaTrackNext"},
        {"MediaTrackPrevious", "MediaTrackPrevious"},
        {"MediaTrackPrev", "MediaTrackPrevious"},
    };
    for (const auto& c : cases) {
        // Puts the name into a combination, so "-" is tried as "Ctrl+-" and punctuation has to
        // survive the splitting at plus signs.
        const auto parsed = ParseShortcut(std::string("Ctrl+") + c.name);
        ASSERT_TRUE(parsed) << c.name << ": " << parsed.error();
        // Only the key is compared; the test above covers the modifiers.
        EXPECT_EQ(KeyCodeName(parsed->key), c.code) << c.name;
    }
}

TEST(ShortcutText, EveryKeyHasItsOwnCodeNameThatReadsBack) {
    std::set<std::string> names;
    // The cast relies on the KeyCode values running from 0 without gaps, with Count as the end
    // marker and not a key. A key added before Count is picked up here by itself, but the total at
    // the end of the test must then be raised.
    for (int i = 0; i < static_cast<int>(KeyCode::Count); ++i) {
        const auto key = static_cast<KeyCode>(i);
        const std::string name(KeyCodeName(key));
        // The index is printed because a key without a name has nothing else to be recognised by.
        ASSERT_FALSE(name.empty()) << "key " << i;
        // The second member of the insert result is false when the name is already in the set,
        // which is how two keys sharing a name are noticed.
        EXPECT_TRUE(names.insert(name).second) << name << " names two keys";
        const auto parsed = ParseShortcut("Alt+" + name);
        ASSERT_TRUE(parsed) << name << ": " << parsed.error();
        // Together with the uniqueness check, this ties each name to exactly one key in both
        // directions.
        EXPECT_EQ(parsed->key, key) << name;
    }
    // 26 letters, 10 digits, 24 function keys, 11 punctuation keys, 20 named keys, 10 numpad
    // digits, 7 numpad operators, 3 volume and 6 media keys.
    EXPECT_EQ(names.size(), 117u);
}

// A rejected text and its message. A null error stands for the general format message, which the
// loop builds from the text.
struct InvalidCase {
    const char* text;
    const char* error;
};

TEST(ShortcutText, RejectsMalformedTextsNamingTheOffendingText) {
    // Begins with a closing quote because the rejected text is put directly in front of it.
    const std::string format = "\", a hotkey should have the modifiers first and only contain one main key";
    // Position decides the message. "Ctrl+Foo+A" fails at "Foo" as a bad key, but in
    // "Ctrl+A+Nonsense" the main key is already there, so the surplus token is a format error
    // whatever it says. "Ctrl+Shift" has no main key and is a format error too, whereas "Ctrl"
    // alone is read as a key name.
    const InvalidCase cases[] = {
        {"", "\"\" is not a valid key code"},
        {"Ctrl", "\"Ctrl\" is not a valid key code"},
        // A lone token is taken as it is; only the tokens of a combination are trimmed.
        {" Space", "\" Space\" is not a valid key code"},
        {"Ctrl+", "Unexpected empty token while parsing hotkey: \"Ctrl+\""},
        {"+Space", "Unexpected empty token while parsing hotkey: \"+Space\""},
        {"Ctrl++Space", "Unexpected empty token while parsing hotkey: \"Ctrl++Space\""},
        {"Ctrl+ \t+Space", "Unexpected empty token while parsing hotkey: \"Ctrl+ \t+Space\""},
        {"+", "Unexpected empty token while parsing hotkey: \"+\""},
        // The empty token is reported even after the key.
        {"Ctrl+A+", "Unexpected empty token while parsing hotkey: \"Ctrl+A+\""},
        {"Ctrl+A+B", nullptr},
        {"Ctrl+Shift", nullptr},
        {"Ctrl+A+Shift", nullptr},
        {"Ctrl+A+Nonsense", nullptr},
        {"Ctrl+Foo", "\"Foo\" is not a valid key code"},
        {"Ctrl+Foo+A", "\"Foo\" is not a valid key code"},
        {"Ctrl+F25", "\"F25\" is not a valid key code"},
        {"Ctrl+F0", "\"F0\" is not a valid key code"},
        {"Ctrl+Digit10", "\"Digit10\" is not a valid key code"},
        {"Ctrl+Num10", "\"Num10\" is not a valid key code"},
        {"Ctrl+KeyAB", "\"KeyAB\" is not a valid key code"},
        {"Ctrl+Plus", "\"Plus\" is not a valid key code"},
        {"Ctrl+Win+A", "\"Win\" is not a valid key code"},
        // Only ASCII letters fold: the dotless i does not make "Shift".
        {"Sh\u0131ft+A", "\"Sh\u0131ft\" is not a valid key code"},
        {"Ctrl+\uff21", "\"\uff21\" is not a valid key code"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseShortcut(c.text);
        ASSERT_FALSE(parsed) << c.text;
        // For "Ctrl+A+B" this gives: Unexpected hotkey string format: "Ctrl+A+B", followed by the
        // advice in `format`.
        const std::string expected =
            c.error ? c.error : "Unexpected hotkey string format: \"" + std::string(c.text) + format;
        EXPECT_EQ(parsed.error(), expected) << c.text;
    }
}

}  // namespace
}  // namespace pinnacove
