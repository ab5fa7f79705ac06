#pragma once
// UTF-8 <-> UTF-16 without locale dependence; malformed input becomes U+FFFD.
#include <string>
#include <string_view>

namespace pinnacove {

std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace pinnacove
