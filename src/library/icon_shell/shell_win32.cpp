/*
 * Turns a COM result into text for error messages, with the system's wording first when it has
 * one.
 */
#include "library/icon_shell/shell_win32.h"

#include <cstdio>

#include "base/text_encoding.h"

namespace pinnacove::icons::win32 {

std::string ComCause(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
    wchar_t* buffer = nullptr;
    // The system allocates the text, so it is freed with LocalFree after copying. Ignoring inserts
    // is required because no arguments are supplied for placeholders.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message;
    if (length != 0 && buffer) message.assign(buffer, length);
    if (buffer) LocalFree(buffer);
    // System messages usually end in a line break, which would split the text before the code.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return "(" + std::string(code) + ")";
    return WideToUtf8(message) + " (" + code + ")";
}

}  // namespace pinnacove::icons::win32
