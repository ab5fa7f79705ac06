#pragma once
// The blocking body of launch_app: a shell-namespace item and a Store application open through
// Explorer; anything else first tries to reveal a running instance and is otherwise opened by
// the shell (ShellExecuteExW), never through cmd, whose second parse of the line would run or
// expand the & | ^ < > and %NAME% of a file name or URL. Runs on the blocking pool.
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

Status LaunchTarget(const std::string& path, LaunchPlatform& platform);

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::string QuoteCommandLineArgument(std::string_view argument);
// CommandLineToArgvW's splitting of the arguments after the program name (for tests and for
// checking QuoteCommandLineArgument natively).
std::vector<std::string> SplitCommandLineArguments(std::string_view line);

}  // namespace pinnacove::launch
