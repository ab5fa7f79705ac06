// Builds without the Windows shell have no link object: no shortcut has a readable target,
// and creating or editing one fails with a text that says why.
#include "library/icon_shell/shortcut_file.h"

namespace pinnacove::icons {

namespace {

constexpr const char* kNoShell = "Failed to create ShellLink instance: shell links need the Windows shell";

class NoShortcutLinks final : public ShortcutLinks {
public:
    std::optional<std::string> ReadTarget(const std::string&) override { return std::nullopt; }
    Status Create(const std::string&, const ShortcutContent&) override { return Err(kNoShell); }
    Status Update(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&) override {
        return Err(kNoShell);
    }
};

}  // namespace

ShortcutLinks& SystemShortcutLinks() {
    static NoShortcutLinks links;
    return links;
}

}  // namespace pinnacove::icons
