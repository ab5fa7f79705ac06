#pragma once
// Warnings: a problem that does not stop the operation becomes one line on standard error,
// "Warning: Failed to <action>: <cause>", and never reaches the log file. Callable from any
// thread; the line is written in one call so that lines from two threads do not interleave.
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::framework {

// Prints "Warning: Failed to <action>: <cause>". `action` carries any named value in
// backquotes ("save store `settings.json`").
void Warn(std::string_view action, std::string_view cause);

// Warns when `status` failed; gives back whether it succeeded.
bool WarnIfFailed(const Status& status, std::string_view action);
// The same for a failure whose text already reads "Failed to <action>: <cause>".
bool WarnIfFailed(const Status& status);

// Where warning lines go (without the line break); standard error when empty. Returns the
// sink that was installed before, so a test can put it back.
using WarningSink = std::function<void(const std::string& line)>;
WarningSink SetWarningSink(WarningSink sink);

}  // namespace pinnacove::framework
