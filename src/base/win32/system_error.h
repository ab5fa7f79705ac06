#pragma once
// The system's wording of a failure. Windows only.
#include <windows.h>

#include <string>

namespace pinnacove::win32 {

// The system's message for `code` (in English where the system has it), without its line
// break; empty when the system has none.
std::string SystemMessage(DWORD code);

// "<system message> (os error <code>)", the one form every failure cause of a system call takes.
std::string SystemErrorText(DWORD code);

// The cause of a failed COM call: "<system message> (0xXXXXXXXX)", or "(0xXXXXXXXX)" alone.
std::string ComCause(HRESULT result);

}  // namespace pinnacove::win32
