/*
 * Turns Win32 error codes into readable text and registers window classes for the desktop
 * services.
 */
#include "framework/desktop/win32_handles.h"

#include "base/text_encoding.h"

namespace pinnacove::framework::win32 {

std::string SystemErrorText(DWORD code) {
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
    // cast of a pointer to the pointer and the LocalFree below.
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message;
    if (length == 0) {
        // No English table on this system: take the user's language rather than nothing.
        const DWORD fallback = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (fallback != 0) message.assign(buffer, fallback);
    } else {
        message.assign(buffer, length);
    }
    if (buffer) LocalFree(buffer);
    // System messages end in a period and a line break; trimmed, code 5 reads "Access is denied
    // (os error 5)".
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    std::string text = message.empty() ? "unknown error" : WideToUtf8(message);
    return text + " (os error " + std::to_string(code) + ")";
}

bool EnsureWindowClass(const wchar_t* className, WNDPROC procedure, UINT style) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    // The last error is read only after a failed registration. A class that already exists keeps
    // the procedure and style it was first registered with.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace pinnacove::framework::win32
