#pragma once
// The system's wording of a failure. Windows only.
#include <windows.h>

#include <string>
#include <string_view>

namespace pinnacove::win32 {

// The system's message for `code` (in English where the system has it), without its line
// break; empty when the system has none.
std::string SystemMessage(DWORD code);

// "<system message> (os error <code>)", the one form every failure cause of a system call takes.
std::string SystemErrorText(DWORD code);
// The same about one file or program: the message's first insert ("%1", as in "Bad EXE format
// for %1.") is filled with `subject`, which the system leaves to the caller.
std::string SystemErrorText(DWORD code, std::string_view subject);

// `message` with each first insert ("%1", or "%1!<format>!") replaced by `subject`; the other
// inserts and every other text stay as they are.
std::string FillFirstInsert(std::string_view message, std::string_view subject);

// The cause of a failed COM call: "<system message> (0xXXXXXXXX)", or "(0xXXXXXXXX)" alone.
std::string ComCause(HRESULT result);

}  // namespace pinnacove::win32
