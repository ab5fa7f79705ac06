#pragma once
// The "opener" plug-in: pages open web and mail addresses with the system's default handler
// and show a file selected in its folder.
//
// Commands (arguments camelCase):
//   open_url {url} -> null            only addresses inside the opener's URL scope
//   reveal_item_in_dir {path} -> null an existing absolute local path, shown selected in
//                                     its folder; the item itself is never started
//
// Refused although the permission table grants them, because page input must never start
// programs (no page of ours needs these):
//   open_path                         "Opening paths from pages is not allowed"
//   open_url with `with` (a program)  "Opening addresses with a chosen program is not allowed"
// The shell plug-in refuses its own commands the same way (shell_plugin.h).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/plugin.h"

namespace pinnacove::framework {

inline constexpr char kOpenPathRefused[] = "Opening paths from pages is not allowed";
inline constexpr char kOpenWithRefused[] = "Opening addresses with a chosen program is not allowed";

// The system's side of the opener. Both calls block (the shell may take its time to find
// and start the handler), so the plug-in makes them on the blocking pool.
class SystemOpener {
public:
    virtual ~SystemOpener() = default;
    // Hands `url` to the handler registered for its scheme.
    virtual Status OpenUrl(const std::string& url) = 0;
    // Opens the folder that holds `path` with `path` selected.
    virtual Status RevealInFolder(const std::filesystem::path& path) = 0;
};

// The system's opener: the Windows shell, or one that refuses everything where there is none.
std::shared_ptr<SystemOpener> CreateSystemOpener();

// Whether an address lies inside the opener's URL scope (the grant table's patterns).
using UrlScope = std::function<bool(std::string_view url)>;

// Longest address open_url takes. Longer ones never reached an answer: the address went to
// ShellExecuteExW on a pool thread, which has no answer to give when the shell stalls or
// fails inside (Wine 8's shell overflows a buffer of 1,024 characters and stops the process
// in its debugger). The shell hands the address to its handler on a command line, which
// holds at most 32,767 characters, and browsers and mail programs take far less.
inline constexpr std::size_t kMaxUrlBytes = 8192;
// How much of a refused address its error text repeats.
inline constexpr std::size_t kShownUrlBytes = 200;

// The checks of open_url: at most kMaxUrlBytes, in scope, and free of the characters that a
// handler's command line could split on (blanks, quotes, control characters; proper
// addresses percent-encode them). Every refusal is answered before anything is started.
Status CheckUrlToOpen(std::string_view url, const UrlScope& scope);

// The lexical checks of reveal_item_in_dir: an absolute local path (no network share or
// device path), without control characters. Existence is checked when the job runs.
Result<std::filesystem::path> CheckPathToReveal(std::string_view path);

// Serves the commands above. Owns its share of the system opener; commands arrive on the
// main thread, the system calls run on the blocking pool and answer from there.
class OpenerPlugin final : public Plugin {
public:
    OpenerPlugin(std::shared_ptr<SystemOpener> system, UrlScope scope)
        : m_system(std::move(system)), m_scope(std::move(scope)) {}

    std::string_view Name() const override { return "opener"; }
    bool HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest& request,
                       Responder& responder) override;

private:
    std::shared_ptr<SystemOpener> m_system;
    UrlScope m_scope;
};

// One argument for a Windows command line, quoted so that CommandLineToArgvW gives it back
// unchanged (quotes escaped, backslashes before a quote doubled).
std::wstring QuoteWindowsArgument(std::wstring_view argument);

}  // namespace pinnacove::framework
