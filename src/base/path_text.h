#pragma once
// What path text must be before a system call gets it. A Win32 call reads a path only up to its
// first NUL, resolves a relative path against the process's working folder and maps names such as
// CON or nul.txt to devices, so text with any of these names something other than what a check on
// the text saw. Pure text rules, the same on every platform.
#include <optional>
#include <string>
#include <string_view>

namespace pinnacove {

// The name's stem when the file name `name` stands for a Windows device in any folder: the part
// before the first dot (or colon), with blanks at its end ignored, as Windows compares it (CON,
// nul.txt, "COM1 .log", CONIN$, LPT³).
std::optional<std::string_view> WindowsDeviceNameOf(std::string_view name);

// "the path contains a NUL character" when it does.
std::optional<std::string> PathNulProblem(std::string_view path);

// Why `path` does not name one file or folder of the file system by itself, or nothing: it
// contains a NUL, is not absolute ("dir\file", "C:file", "\file"), lies in a device namespace
// ("\\.\", "\\?\" other than "\\?\C:\" and "\\?\UNC\") or has a device name as a component.
// The native (non-Windows) build also takes its own absolute paths, "/...".
std::optional<std::string> FileSystemPathProblem(std::string_view path);

}  // namespace pinnacove
