#pragma once
// The blocking body of launch_app: a shell-namespace item and a Store application open through
// Explorer; anything else first tries to reveal a running instance and is otherwise opened by
// the shell (ShellExecuteExW), never through cmd, whose second parse of the line would run or
// expand the & | ^ < > and %NAME% of a file name or URL. Runs on the blocking pool.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pinnacove::launch {

enum class LaunchCase { kShellItem, kStoreApp, kOther };

struct LaunchChoice {
    LaunchCase kind = LaunchCase::kOther;
    // Explorer's one argument for the first two cases.
    std::string explorerArgument;
};

// Which case a target takes; for a shell item the argument is "shell:" and the item's
// canonical "::{guid}" form, so a prefixed input never becomes "shell:shell:::{...}".
LaunchChoice ChooseLaunch(std::string_view path);

// What launching does to the system. Each failure is "<system message> (os error <code>)".
class LaunchPlatform {
public:
    virtual ~LaunchPlatform() = default;
    // Explorer from the Windows folder, with one argument and no console window.
    virtual Status StartExplorer(const std::string& argument) = 0;
    // The shell's default verb on the path, as Explorer would open it.
    virtual Status ShellOpen(const std::string& path) = 0;
    virtual bool RevealRunningApp(const std::string& path) = 0;
};

LaunchPlatform& SystemLaunchPlatform();

// The system's codes for a file that no program is associated with (ERROR_NO_ASSOCIATION) and
// for a dialog the user closed (ERROR_CANCELLED).
inline constexpr std::uint32_t kNoAssociationError = 1155;
inline constexpr std::uint32_t kCancelledError = 1223;

// How ShellOpen opens a path: `open` runs the shell's default verb without the shell's error
// boxes (the launcher reports failures itself); a file that no program is associated with is
// then offered to Windows' "open with" chooser (`chooseProgram`), as Explorer offers it. Each
// gives the system's error code, 0 for success. The user closing the chooser is no failure; a
// chooser that cannot be shown leaves the first error as the answer.
std::uint32_t OpenThroughShell(const std::function<std::uint32_t()>& open,
                               const std::function<std::uint32_t()>& chooseProgram);

Status LaunchTarget(const std::string& path, LaunchPlatform& platform);

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::string QuoteCommandLineArgument(std::string_view argument);
// CommandLineToArgvW's splitting of the arguments after the program name (for tests and for
// checking QuoteCommandLineArgument natively).
std::vector<std::string> SplitCommandLineArguments(std::string_view line);

}  // namespace pinnacove::launch
