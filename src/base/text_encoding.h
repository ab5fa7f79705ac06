#pragma once
// UTF-8 <-> UTF-16 without locale dependence; malformed input becomes U+FFFD.
#include <string>
#include <string_view>

namespace pinnacove {

std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// `text` itself when it is valid UTF-8, else a copy in which each byte that starts no valid
// sequence (a stray continuation, an overlong form, a surrogate, a cut-off tail) becomes U+FFFD.
std::string ValidUtf8(std::string text);

// Whether every surrogate of the UTF-16 units (wchar_t's on Windows) stands in a high-low pair.
bool IsValidUtf16(std::wstring_view units);

}  // namespace pinnacove
