// Test builds only: a stand-in for the real icon platform until the shell side is linked in.
// Weak on ELF, so the real definition wins wherever it is present; PE weak symbols do not
// satisfy references from later archives, so there it is a plain definition. Delete this file
// once the real platform is part of the build. It makes no pictures and reads no
// shortcuts; its shortcut files are small text files naming their target.
#include <fstream>

#include "base/paths.h"
#include "icons/icon_platform.h"

namespace pinnacove::icons {
namespace {

class TestOnlyFallbackPlatform final : public IconPlatform {
public:
    Result<std::string> RenderEntryIcon(const framework::AppHandle&, const EntryProfile&, const std::string&,
                                        IconKind) override {
        return std::string();
    }
    Result<std::string> StoreIconImage(const framework::AppHandle&, const std::vector<std::uint8_t>&,
                                       const std::string&, IconKind) override {
        return Err("no icon platform in this build");
    }
    Result<std::string> StoreIconDataUri(const framework::AppHandle&, const std::string&, const std::string&,
                                         IconKind) override {
        return Err("no icon platform in this build");
    }
    Result<std::string> StoreCustomIconFile(const framework::AppHandle&, const std::string&, const std::string&,
                                            IconKind) override {
        return Err("no icon platform in this build");
    }
    std::string IconImagePath(IconKind, const std::string& key) override { return "icons/library/" + key + ".img"; }
    Result<std::vector<std::uint8_t>> DecodeIconBase64(const std::string&) override {
        return Err("no icon platform in this build");
    }
    std::optional<std::string> ImageFileDataUri(const std::string&) override { return std::nullopt; }
    std::string ReadImageDataUri(const std::string&) override { return {}; }
    std::optional<std::string> ResolveShortcutTarget(const std::string& path) override {
        std::ifstream in(PathFromUtf8(path));
        std::string target;
        if (!std::getline(in, target)) return std::nullopt;
        return target;
    }
    std::optional<std::string> CachedShortcutTarget(const std::string& path) override {
        return ResolveShortcutTarget(path);
    }
    Status CreateShortcutFile(const std::string& path, const std::string& target, const std::string&,
                              const std::string&) override {
        std::ofstream out(PathFromUtf8(path), std::ios::binary);
        out << target << "\n";
        if (!out) return Err("cannot write shortcut");
        return {};
    }
    Status UpdateShortcutOptions(const std::string&, const std::string&, const std::string&) override { return {}; }
};

}  // namespace

#ifdef _WIN32
#define PINNACOVE_TEST_FALLBACK
#else
#define PINNACOVE_TEST_FALLBACK __attribute__((weak))
#endif

PINNACOVE_TEST_FALLBACK IconPlatform& SystemIconPlatform() {
    static TestOnlyFallbackPlatform platform;
    return platform;
}

}  // namespace pinnacove::icons
