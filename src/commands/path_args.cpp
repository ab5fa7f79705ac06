#include "commands/path_args.h"

#include "base/path_text.h"
#include "base/unicode.h"
#include "library/targets/shell_target.h"

namespace pinnacove::commands {
namespace {

std::optional<std::string> BlankOrFileSystemPath(std::string_view path) {
    if (auto nul = PathNulProblem(path)) return nul;
    const std::string_view trimmed = unicode::TrimWhiteSpace(path);
    if (trimmed.empty()) return std::nullopt;
    return FileSystemPathProblem(trimmed);
}

Result<std::string> ReadCheckedText(const records::CommandArgs& args, std::string_view key,
                                    std::optional<std::string> (*problem)(std::string_view)) {
    auto text = records::ReadTextArg(args, key);
    if (!text) return text;
    if (auto found = problem(*text)) return Err(records::InvalidArgs(args.command, key, *found));
    return text;
}

}  // namespace

Result<std::string> ReadPathArg(const records::CommandArgs& args, std::string_view key) {
    return ReadCheckedText(args, key, &PathNulProblem);
}

Result<std::string> ReadShellTargetArg(const records::CommandArgs& args, std::string_view key) {
    return ReadCheckedText(args, key, &icons::ShellTargetProblem);
}

Result<std::string> ReadFileSystemPathArg(const records::CommandArgs& args, std::string_view key) {
    return ReadCheckedText(args, key, &BlankOrFileSystemPath);
}

Result<std::vector<std::string>> ReadFileSystemPathListArg(const records::CommandArgs& args, std::string_view key) {
    auto list = records::ReadTextListArg(args, key);
    if (!list) return list;
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (auto found = BlankOrFileSystemPath((*list)[i]))
            return Err(records::InvalidArgs(args.command, key, "element " + std::to_string(i) + ": " + *found));
    }
    return list;
}

Status CheckShellTargetArg(const records::CommandArgs& args, std::string_view key, std::string_view path) {
    if (auto found = icons::ShellTargetProblem(path)) return Err(records::InvalidArgs(args.command, key, *found));
    return {};
}

}  // namespace pinnacove::commands
