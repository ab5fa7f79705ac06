#pragma once
// Shortcut texts such as "Ctrl+Space": parsing into modifiers and one key, and the normalised
// text that is stored and registered ("control+Space"). Keys are named by the W3C UI Events
// `code` values. Portable and stateless, so the rules are tested without a keyboard.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::framework {

// Bit flags; the normalised text lists them in this order.
enum class ShortcutModifier : std::uint8_t {
    Shift = 1,
    Control = 2,
    Alt = 4,
    Super = 8,  // the Windows logo key
};

// The keys a shortcut may use. The ranges (letters, digits, function keys, numpad digits) are
// contiguous so that `KeyCode::KeyA + n` style arithmetic through the helpers below holds.
enum class KeyCode : std::uint8_t {
    KeyA = 0,
    KeyZ = 25,
    Digit0 = 26,
    Digit9 = 35,
    F1 = 36,
    F24 = 59,
    Backquote,
    Backslash,
    BracketLeft,
    BracketRight,
    Comma,
    Equal,
    Minus,
    Period,
    Quote,
    Semicolon,
    Slash,
    Backspace,
    CapsLock,
    Enter,
    Space,
    Tab,
    Delete,
    End,
    Home,
    Insert,
    PageDown,
    PageUp,
    PrintScreen,
    ScrollLock,
    NumLock,
    Escape,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Pause,
    Numpad0,
    Numpad9 = Numpad0 + 9,
    NumpadAdd,
    NumpadDecimal,
    NumpadDivide,
    NumpadEnter,
    NumpadEqual,
    NumpadMultiply,
    NumpadSubtract,
    AudioVolumeUp,
    AudioVolumeDown,
    AudioVolumeMute,
    MediaPlay,
    MediaPause,
    MediaPlayPause,
    MediaStop,
    MediaTrackNext,
    MediaTrackPrevious,
    Count,  // not a key
};

constexpr KeyCode LetterKey(int index) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + index);
}
constexpr KeyCode DigitKey(int digit) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit0) + digit);
}
constexpr KeyCode FunctionKey(int number) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + number - 1);
}
constexpr KeyCode NumpadDigitKey(int digit) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad0) + digit);
}

struct Shortcut {
    std::uint8_t modifiers = 0;  // ShortcutModifier bits
    KeyCode key = KeyCode::Space;

    bool Has(ShortcutModifier modifier) const { return (modifiers & static_cast<std::uint8_t>(modifier)) != 0; }
    bool operator==(const Shortcut&) const = default;
};

// The UI Events `code` name of `key` ("KeyK", "Digit1", "NumpadAdd").
std::string_view KeyCodeName(KeyCode key);

// Reads `text` by the shortcut grammar: split at every "+"; a single token is a lone key
// (taken as it is); with two or more tokens each is trimmed, modifiers come first and exactly
// one key ends the text; names match without regard to (ASCII) letter case. A text without a
// modifier parses; callers that need one check `modifiers`. Errors quote the offending text.
Result<Shortcut> ParseShortcut(std::string_view text);

// "shift+control+alt+super+" (those present, in that order) followed by the key's code name.
std::string ShortcutText(const Shortcut& shortcut);

}  // namespace pinnacove::framework
