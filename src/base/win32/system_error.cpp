#include "base/win32/system_error.h"

#include <cstdio>

#include "base/text_encoding.h"
#include "base/win32/handles.h"

namespace pinnacove::win32 {

std::string SystemMessage(DWORD code) {
    UniqueLocal<wchar_t*> buffer;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                  reinterpret_cast<wchar_t*>(buffer.Out()), 0, nullptr);
    // No English table on this system: the user's language rather than nothing.
    if (length == 0)
        length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.Out()), 0, nullptr);
    if (length == 0 || !buffer) return {};
    std::wstring message(buffer.Get(), length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return WideToUtf8(message);
}

std::string SystemErrorText(DWORD code) {
    std::string message = SystemMessage(code);
    if (message.empty()) message = "unknown error";
    return message + " (os error " + std::to_string(code) + ")";
}

std::string SystemErrorText(DWORD code, std::string_view subject) {
    std::string message = FillFirstInsert(SystemMessage(code), subject);
    if (message.empty()) message = "unknown error";
    return message + " (os error " + std::to_string(code) + ")";
}

std::string FillFirstInsert(std::string_view message, std::string_view subject) {
    std::string filled;
    std::size_t i = 0;
    while (i < message.size()) {
        const bool first = message[i] == '%' && i + 1 < message.size() && message[i + 1] == '1' &&
                           (i + 2 >= message.size() || message[i + 2] < '0' || message[i + 2] > '9');
        if (!first) {
            filled += message[i++];
            continue;
        }
        i += 2;
        // A printf-style format of the insert ("%1!s!") belongs to it.
        if (i < message.size() && message[i] == '!') {
            const std::size_t end = message.find('!', i + 1);
            if (end != std::string_view::npos) i = end + 1;
        }
        filled += subject;
    }
    return filled;
}

std::string ComCause(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
    const std::string message = SystemMessage(static_cast<DWORD>(result));
    if (message.empty()) return "(" + std::string(code) + ")";
    return message + " (" + code + ")";
}

}  // namespace pinnacove::win32
