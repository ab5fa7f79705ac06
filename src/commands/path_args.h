#pragma once
// Path arguments, read so that a command's own checks and the system call it makes see the
// same path: each failure is the argument error of the key.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/command_args.h"

namespace pinnacove::commands {

// Text that names a path: refused when it contains a NUL, where a system call would stop reading.
Result<std::string> ReadPathArg(const records::CommandArgs& args, std::string_view key);
// A path the shell is given (a file or folder, a shell-namespace item, a web address): a
// file-system path must also be absolute and name no device (icons::ShellTargetProblem).
Result<std::string> ReadShellTargetArg(const records::CommandArgs& args, std::string_view key);
// A file or folder of the file system; blank text passes, for the command's own answer to it.
Result<std::string> ReadFileSystemPathArg(const records::CommandArgs& args, std::string_view key);
// A list of files and folders; blank elements pass, for the command to count.
Result<std::vector<std::string>> ReadFileSystemPathListArg(const records::CommandArgs& args, std::string_view key);

// The argument error of `key` when `path` is no shell target.
Status CheckShellTargetArg(const records::CommandArgs& args, std::string_view key, std::string_view path);

}  // namespace pinnacove::commands
