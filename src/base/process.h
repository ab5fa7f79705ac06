#pragma once
// Facts about the running process.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace pinnacove {

Result<std::filesystem::path> ExecutablePath();
// The command-line arguments without the program name.
std::vector<std::string> CommandLineArguments();

}  // namespace pinnacove
