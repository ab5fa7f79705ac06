#include "shell_integration/launch/launch_target.h"

#include "library/targets/shell_target.h"

namespace pinnacove::launch {

LaunchChoice ChooseLaunch(std::string_view path) {
    if (std::optional<std::string> item = icons::ParseShellNamespaceTarget(path))
        return {LaunchCase::kShellItem, "shell:" + *item};
    if (icons::IsAppsFolderTarget(path)) return {LaunchCase::kStoreApp, std::string(path)};
    return {};
}

Status LaunchTarget(const std::string& path, LaunchPlatform& platform) {
    const LaunchChoice choice = ChooseLaunch(path);
    switch (choice.kind) {
        case LaunchCase::kShellItem:
            if (Status started = platform.StartExplorer(choice.explorerArgument); !started)
                return Err("Failed to launch special shell item `" + path + "`: " + started.error());
            return {};
        case LaunchCase::kStoreApp:
            if (Status started = platform.StartExplorer(choice.explorerArgument); !started)
                return Err("Failed to launch store app `" + path + "`: " + started.error());
            return {};
        case LaunchCase::kOther:
            break;
    }
    if (platform.RevealRunningApp(path)) return {};
    if (Status opened = platform.ShellOpen(path); !opened) return Err("Failed to launch: " + opened.error());
    return {};
}

std::uint32_t OpenThroughShell(const std::function<std::uint32_t()>& open,
                               const std::function<std::uint32_t()>& chooseProgram) {
    const std::uint32_t error = open();
    if (error != kNoAssociationError) return error;
    const std::uint32_t chosen = chooseProgram();
    if (chosen == 0 || chosen == kCancelledError) return 0;
    return error;
}

std::string QuoteCommandLineArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: double them there, and escape the quote.
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, too.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::vector<std::string> SplitCommandLineArguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string argument;
        bool inQuotes = false;
        while (i < line.size() && (inQuotes || !blank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                    ++i;
                } else if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                    // CommandLineToArgvW: "" inside quotes is a literal quote and the quotes go on.
                    argument += '"';
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
                continue;
            }
            argument.append(backslashes, '\\');
            if (i < line.size() && (inQuotes || !blank(line[i]))) argument += line[i++];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace pinnacove::launch
