#pragma once
// Recognisers for targets that are not plain file-system paths: shell-namespace items written
// as a GUID after "::" and applications of the shell's Applications folder. Pure text
// functions; safe on any thread.
#include <optional>
#include <string>
#include <string_view>

namespace pinnacove::icons {

// The shell's Applications folder as a namespace item, in the letter case the shell uses.
inline constexpr std::string_view kAppsFolderNamespace = "::{4234d49b-0245-4df3-b780-3893943456e1}";

// "::{<guid in lower-case hyphenated form>}" when the text (optionally after "shell:", with any
// trailing slashes) names one namespace item and nothing more.
std::optional<std::string> ParseShellNamespaceTarget(std::string_view text);
bool IsShellNamespaceTarget(std::string_view text);

// "shell:apps\..." or "shell:appsfolder\...", letter case ignored.
bool IsAppsFolderTarget(std::string_view text);
// The application id after one of the Applications-folder prefixes, in the input's letter case.
std::optional<std::string> AppsFolderAppId(std::string_view text);

// Why a path argument the shell may be given (a file or folder, an item of the shell's
// namespace written "shell:..." or "::{...}", or a web address) would reach the shell as
// something else, or nothing: a NUL anywhere, and for a file-system path what
// FileSystemPathProblem says. Blank text passes, for the caller's own answer to it; the rest
// is judged trimmed.
std::optional<std::string> ShellTargetProblem(std::string_view path);

}  // namespace pinnacove::icons
