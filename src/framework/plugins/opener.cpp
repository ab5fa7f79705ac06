#include "framework/plugins/opener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <system_error>

#include "base/paths.h"
#include "framework/app.h"
#include "framework/plugins/plugin_args.h"

namespace pinnacove::framework {
namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

Result<std::string> ReadText(std::string_view command, const nlohmann::json& args, std::string_view key) {
    const nlohmann::json* value = FindArg(args, key);
    if (!value) return Err(InvalidArgs(command, key, "missing"));
    if (!value->is_string()) return Err(InvalidArgs(command, key, "expected a string"));
    return value->get<std::string>();
}

#ifndef _WIN32
// Builds without a desktop shell: every request fails with the same plain reason.
class NoSystemOpener final : public SystemOpener {
public:
    Status OpenUrl(const std::string& url) override {
        return Err("Failed to open URL `" + url + "`: no system opener on this platform");
    }
    Status RevealInFolder(const std::filesystem::path& path) override {
        return Err("Failed to reveal `" + PathToUtf8(path) + "`: no system opener on this platform");
    }
};
#endif

}  // namespace

#ifndef _WIN32
std::shared_ptr<SystemOpener> CreateSystemOpener() {
    return std::make_shared<NoSystemOpener>();
}
#endif

Status CheckUrlToOpen(std::string_view url, const UrlScope& scope) {
    const auto refuse = [&](std::string_view reason) {
        // A refused address is shown whole unless it is long; the answer and any log line
        // carry its start only.
        std::string shown(url.substr(0, kShownUrlBytes));
        if (shown.size() < url.size()) shown += "...";
        return Err("Failed to open URL `" + shown + "`: " + std::string(reason));
    };
    if (url.empty()) return refuse("the address is empty");
    if (url.size() > kMaxUrlBytes)
        return refuse("the address is longer than " + std::to_string(kMaxUrlBytes) + " bytes");
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte) || c == ' ' || c == '"')
            return refuse("the address contains blanks, quotes or control characters");
    }
    if (!scope || !scope(url)) return refuse("the address is not allowed by the opener's URL scope");
    return {};
}

Result<std::filesystem::path> CheckPathToReveal(std::string_view path) {
    const auto refuse = [&](std::string_view reason) {
        return Err("Failed to reveal `" + std::string(path) + "`: " + std::string(reason));
    };
    if (path.empty()) return refuse("the path is empty");
    for (char c : path) {
        if (IsControl(static_cast<unsigned char>(c))) return refuse("the path contains control characters");
    }
    // "\\server\share" would make the shell contact another machine for a page's text, and
    // "\\?\" or "\\.\" reach device namespaces; only local paths are shown.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return refuse("network and device paths are not shown");
    std::filesystem::path parsed = PathFromUtf8(path);
    if (!parsed.is_absolute()) return refuse("the path is not absolute");
    parsed = parsed.lexically_normal();
    // "C:\dir\" names the folder itself; without the trailing separator the shell selects it.
    if (!parsed.has_filename() && parsed.has_relative_path()) parsed = parsed.parent_path();
    return parsed;
}

bool OpenerPlugin::HandleCommand(const AppHandle& handle, std::string_view command, InvokeRequest& request,
                                 Responder& responder) {
    if (command == "open_path") {
        responder.Reject(kOpenPathRefused);
        return true;
    }
    if (command == "open_url") {
        if (FindArg(request.args, "with")) {
            responder.Reject(kOpenWithRefused);
            return true;
        }
        auto url = ReadText(command, request.args, "url");
        if (!url) {
            responder.Reject(url.error());
            return true;
        }
        if (auto checked = CheckUrlToOpen(*url, m_scope); !checked) {
            responder.Reject(checked.error());
            return true;
        }
        boost::asio::post(handle.BlockingPool(), [system = m_system, url = std::move(url).value(),
                                                  answer = Responder(std::move(responder))]() mutable {
            auto opened = system->OpenUrl(url);
            opened ? answer.ResolveJson(nullptr) : answer.Reject(opened.error());
        });
        return true;
    }
    if (command == "reveal_item_in_dir") {
        auto text = ReadText(command, request.args, "path");
        if (!text) {
            responder.Reject(text.error());
            return true;
        }
        auto path = CheckPathToReveal(*text);
        if (!path) {
            responder.Reject(path.error());
            return true;
        }
        boost::asio::post(
            handle.BlockingPool(), [system = m_system, text = std::move(text).value(), path = std::move(path).value(),
                                    answer = Responder(std::move(responder))]() mutable {
                std::error_code error;
                if (!std::filesystem::exists(path, error)) {
                    answer.Reject("Failed to reveal `" + text +
                                  "`: " + (error ? error.message() : std::string("the path does not exist")));
                    return;
                }
                auto shown = system->RevealInFolder(path);
                shown ? answer.ResolveJson(nullptr) : answer.Reject(shown.error());
            });
        return true;
    }
    return false;
}

std::wstring QuoteWindowsArgument(std::wstring_view argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Each backslash before a quote is doubled, then the quote itself is escaped.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes before the closing quote are doubled so that they do not escape it.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

}  // namespace pinnacove::framework
