// Builds without the Windows shell: the shell knows no item, so every picture falls back to
// what the portable code makes itself (decoded picture files) or to nothing.
#include "library/icon_shell/shell_image.h"

namespace pinnacove::icons {

namespace {

class NoShellSources final : public ShellSources {
public:
    std::optional<std::string> ShellItemImage(const std::string&, std::uint32_t, ShellImageFlags) override {
        return std::nullopt;
    }
    std::optional<std::int32_t> SystemIconIndexOfPath(const std::string&, bool) override { return std::nullopt; }
    std::optional<std::int32_t> SystemIconIndexOfName(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ImageListIcon(std::int32_t, ImageListSize) override { return std::nullopt; }
    std::optional<std::string> ExtractIconFile(const std::string&, std::int32_t, std::uint32_t) override {
        return std::nullopt;
    }
    std::optional<IconLocation> ShortcutIconLocation(const std::string&) override { return std::nullopt; }
    std::uint32_t ScreenDpi() override { return 96; }
};

}  // namespace

ShellSources& SystemShellSources() {
    static NoShellSources sources;
    return sources;
}

}  // namespace pinnacove::icons
