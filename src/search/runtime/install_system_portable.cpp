// Away from Windows there is no registry and no Everything to start: the environment and file
// tests are real, so only the default folders can ever be found.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "search/runtime/everything_install.h"

namespace pinnacove::search {
namespace {

class PortableInstallSystem : public InstallSystem {
public:
    std::optional<std::vector<std::string>> UninstallSubkeys(UninstallRoot) override { return std::nullopt; }
    std::optional<UninstallEntry> ReadUninstallEntry(UninstallRoot, const std::string&) override {
        return std::nullopt;
    }
    bool Exists(const std::string& path) override {
        std::error_code error;
        return !path.empty() && std::filesystem::exists(PathFromUtf8(path), error);
    }
    std::optional<std::string> Environment(std::string_view name) override {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    }
    Status Spawn(const std::string&, const std::vector<std::string>&, const std::string&) override {
        return Err("Starting programs is not supported on this system");
    }
};

}  // namespace

InstallSystem& SystemInstallSystem() {
    static PortableInstallSystem system;
    return system;
}

}  // namespace pinnacove::search
