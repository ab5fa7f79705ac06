/*
 * Translates between shortcut texts and a Shortcut, which is a set of modifier bits plus one main
 * key. ParseShortcut splits the text at plus signs and tries each token first as a modifier and
 * then as a key, ignoring ASCII case; ShortcutText writes the result back in one fixed form. Key
 * lookups in both directions go through KeyTables, which is filled once from the numbered ranges,
 * the named keys and the aliases. Thus " Shift + ctrl+k" parses and comes back as
 * "shift+control+KeyK".
 */
#include "framework/desktop/shortcut.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/unicode.h"

namespace pinnacove::framework {
namespace {

// Sizes the name table, which is indexed by enum value; a key numbered at or above Count would
// have no slot in it.
constexpr std::size_t kKeyCount = static_cast<std::size_t>(KeyCode::Count);

// Code names of the keys that are not in one of the numbered ranges, in enum order.
constexpr std::pair<KeyCode, std::string_view> kNamedKeys[] = {
    {KeyCode::Backquote, "Backquote"},
    {KeyCode::Backslash, "Backslash"},
    {KeyCode::BracketLeft, "BracketLeft"},
    {KeyCode::BracketRight, "BracketRight"},
    {KeyCode::Comma, "Comma"},
    {KeyCode::Equal, "Equal"},
    {KeyCode::Minus, "Minus"},
    {KeyCode::Period, "Period"},
    {KeyCode::Quote, "Quote"},
    {KeyCode::Semicolon, "Semicolon"},
    {KeyCode::Slash, "Slash"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::CapsLock, "CapsLock"},
    {KeyCode::Enter, "Enter"},
    {KeyCode::Space, "Space"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::End, "End"},
    {KeyCode::Home, "Home"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PrintScreen, "PrintScreen"},
    {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::NumLock, "NumLock"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::ArrowUp, "ArrowUp"},
    {KeyCode::ArrowDown, "ArrowDown"},
    {KeyCode::ArrowLeft, "ArrowLeft"},
    {KeyCode::ArrowRight, "ArrowRight"},
    {KeyCode::Pause, "Pause"},
    {KeyCode::NumpadAdd, "NumpadAdd"},
    {KeyCode::NumpadDecimal, "NumpadDecimal"},
    {KeyCode::NumpadDivide, "NumpadDivide"},
    {KeyCode::NumpadEnter, "NumpadEnter"},
    {KeyCode::NumpadEqual, "NumpadEqual"},
    {KeyCode::NumpadMultiply, "NumpadMultiply"},
    {KeyCode::NumpadSubtract, "NumpadSubtract"},
    {KeyCode::AudioVolumeUp, "AudioVolumeUp"},
    {KeyCode::AudioVolumeDown, "AudioVolumeDown"},
    {KeyCode::AudioVolumeMute, "AudioVolumeMute"},
    {KeyCode::MediaPlay, "MediaPlay"},
    {KeyCode::MediaPause, "MediaPause"},
    {KeyCode::MediaPlayPause, "MediaPlayPause"},
    {KeyCode::MediaStop, "MediaStop"},
    {KeyCode::MediaTrackNext, "MediaTrackNext"},
    {KeyCode::MediaTrackPrevious, "MediaTrackPrevious"},
};

// Other accepted spellings. Each key's own code name is accepted as well.
constexpr std::pair<std::string_view, KeyCode> kAliases[] = {
    {"`", KeyCode::Backquote},
    {"\\", KeyCode::Backslash},
    {"[", KeyCode::BracketLeft},
    {"]", KeyCode::BracketRight},
    {",", KeyCode::Comma},
    {"=", KeyCode::Equal},
    {"-", KeyCode::Minus},
    {".", KeyCode::Period},
    {"'", KeyCode::Quote},
    {";", KeyCode::Semicolon},
    {"/", KeyCode::Slash},
    {"Esc", KeyCode::Escape},
    {"Up", KeyCode::ArrowUp},
    {"Down", KeyCode::ArrowDown},
    {"Left", KeyCode::ArrowLeft},
    {"Right", KeyCode::ArrowRight},
    {"PauseBreak", KeyCode::Pause},
    {"NumAdd", KeyCode::NumpadAdd},
    {"NumpadPlus", KeyCode::NumpadAdd},
    {"NumPlus", KeyCode::NumpadAdd},
    {"NumDecimal", KeyCode::NumpadDecimal},
    {"NumDivide", KeyCode::NumpadDivide},
    {"NumEnter", KeyCode::NumpadEnter},
    {"NumEqual", KeyCode::NumpadEqual},
    {"NumMultiply", KeyCode::NumpadMultiply},
    {"NumSubtract", KeyCode::NumpadSubtract},
    {"VolumeUp", KeyCode::AudioVolumeUp},
    {"VolumeDown", KeyCode::AudioVolumeDown},
    {"VolumeMute", KeyCode::AudioVolumeMute},
    {"MediaTrackPrev", KeyCode::MediaTrackPrevious},
};

// Spellings must be in upper case here, because ModifierNamed folds the token and then compares
// exactly. Note that "CMD" alone means Super while "CMDORCTRL" means Control.
constexpr std::pair<std::string_view, ShortcutModifier> kModifierNames[] = {
    {"SHIFT", ShortcutModifier::Shift},
    {"CTRL", ShortcutModifier::Control},
    {"CONTROL", ShortcutModifier::Control},
    {"CMDORCTRL", ShortcutModifier::Control},
    {"CMDORCONTROL", ShortcutModifier::Control},
    {"COMMANDORCTRL", ShortcutModifier::Control},
    {"COMMANDORCONTROL", ShortcutModifier::Control},
    {"ALT", ShortcutModifier::Alt},
    {"OPTION", ShortcutModifier::Alt},
    {"SUPER", ShortcutModifier::Super},
    {"CMD", ShortcutModifier::Super},
    {"COMMAND", ShortcutModifier::Super},
};

// Appends into one buffer; also keeps GCC 12 from a false -Wrestrict alarm on "text" + string.
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts) text.append(part);
    return text;
}

// Only ASCII letters fold: a Unicode-aware fold would let look-alikes such as the dotless
// "ı" stand for "I", which no keyboard label means.
std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Owns the code name of every key and the upper-cased spellings that name it. Built once, on
// first use from any thread (a function-local static), and only read afterwards.
struct KeyTables {
    std::array<std::string, kKeyCount> names;
    std::unordered_map<std::string, KeyCode> byUpperName;

    // Names are filled in first and the spellings derived from them afterwards. emplace keeps an
    // existing entry, so where two spellings collide the earlier one wins and an alias cannot take
    // over a code name.
    KeyTables() {
        for (int i = 0; i < 26; ++i) {
            // For i = 10 the letter is "K": the key is named "KeyK" and answers to "K" here, and
            // to "KEYK" through the later loop over all names.
            const std::string letter(1, static_cast<char>('A' + i));
            names[static_cast<std::size_t>(LetterKey(i))] = Concat({"Key", letter});
            byUpperName.emplace(letter, LetterKey(i));
        }
        for (int d = 0; d <= 9; ++d) {
            const std::string digit = std::to_string(d);
            names[static_cast<std::size_t>(DigitKey(d))] = Concat({"Digit", digit});
            names[static_cast<std::size_t>(NumpadDigitKey(d))] = Concat({"Numpad", digit});
            byUpperName.emplace(digit, DigitKey(d));
            // This spelling bypasses AsciiUpper, so it is written in upper case. Digit 7 ends up
            // with "7" and "DIGIT7" for the main row, "NUM7" and "NUMPAD7" for the numeric pad.
            byUpperName.emplace(Concat({"NUM", digit}), NumpadDigitKey(d));
        }
        for (int n = 1; n <= 24; ++n) {
            names[static_cast<std::size_t>(FunctionKey(n))] = Concat({"F", std::to_string(n)});
        }
        for (const auto& [key, name] : kNamedKeys) names[static_cast<std::size_t>(key)] = std::string(name);
        // Every key needs its name by now; one left out would be entered under the empty string
        // and could not be parsed by name.
        for (std::size_t i = 0; i < kKeyCount; ++i) byUpperName.emplace(AsciiUpper(names[i]), static_cast<KeyCode>(i));
        for (const auto& [alias, key] : kAliases) byUpperName.emplace(AsciiUpper(alias), key);
    }
};

const KeyTables& Tables() {
    static const KeyTables tables;
    return tables;
}

// An empty result is not an error: ParseShortcut then tries the token as a key.
std::optional<ShortcutModifier> ModifierNamed(std::string_view token) {
    const std::string upper = AsciiUpper(token);
    for (const auto& [name, modifier] : kModifierNames) {
        if (upper == name) return modifier;
    }
    return std::nullopt;
}

Result<KeyCode> KeyNamed(std::string_view token) {
    const auto& byName = Tables().byUpperName;
    const auto it = byName.find(AsciiUpper(token));
    // The message quotes the token as the caller wrote it, not the folded form used for the
    // lookup.
    if (it == byName.end()) return Err(Concat({"\"", token, "\" is not a valid key code"}));
    return it->second;
}

Error FormatError(std::string_view text) {
    return Err(Concat({"Unexpected hotkey string format: \"", text,
                       "\", a hotkey should have the modifiers first and only contain one main key"}));
}

}  // namespace

// The view points into the static tables, so callers may keep it while the program runs. Values
// outside the table give an empty view.
std::string_view KeyCodeName(KeyCode key) {
    const auto index = static_cast<std::size_t>(key);
    if (index >= kKeyCount) return {};
    return Tables().names[index];
}

Result<Shortcut> ParseShortcut(std::string_view text) {
    // Text without a plus sign has to be a key on its own, so "ctrl" fails here as an invalid key
    // code, not as a format error.
    if (text.find('+') == std::string_view::npos) {
        auto key = KeyNamed(text);
        if (!key) return std::move(key).takeError();
        return Shortcut{0, *key};
    }
    Shortcut shortcut;
    bool haveKey = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        // For "ctrl+k" the first round takes 4 characters from position 0; the second finds no
        // further plus sign, and the npos count takes the rest, "k".
        const std::string_view raw = text.substr(start, plus == std::string_view::npos ? plus : plus - start);
        const std::string_view token = unicode::TrimWhiteSpace(raw);
        // Rejects "+k", "ctrl++k" and "k+". As this check precedes the one for a second key, a
        // trailing plus sign is reported as an empty token.
        if (token.empty()) return Err(Concat({"Unexpected empty token while parsing hotkey: \"", text, "\""}));
        // The main key must come last: both "k+ctrl" and "ctrl+a+b" stop here at the token after
        // the key.
        if (haveKey) return FormatError(text);
        if (const auto modifier = ModifierNamed(token)) {
            // Setting a bit twice changes nothing, so "ctrl+control+k" equals "ctrl+k".
            shortcut.modifiers |= static_cast<std::uint8_t>(*modifier);
        } else {
            auto key = KeyNamed(token);
            if (!key) return std::move(key).takeError();
            shortcut.key = *key;
            haveKey = true;
        }
        // Leaving before the next step matters: npos + 1 wraps to 0 and would start the text over.
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // Reached without a key when all tokens were modifiers, as in "ctrl+shift".
    if (!haveKey) return FormatError(text);
    return shortcut;
}

// The fixed modifier order gives equal shortcuts the same text, whatever order or spelling they
// were typed in. ParseShortcut accepts each of these words and every code name, so the text of a
// parsed shortcut can be parsed again.
std::string ShortcutText(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.Has(ShortcutModifier::Shift)) text += "shift+";
    if (shortcut.Has(ShortcutModifier::Control)) text += "control+";
    if (shortcut.Has(ShortcutModifier::Alt)) text += "alt+";
    if (shortcut.Has(ShortcutModifier::Super)) text += "super+";
    text += KeyCodeName(shortcut.key);
    return text;
}

}  // namespace pinnacove::framework
