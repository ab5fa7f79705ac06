#pragma once
// Where the platform keeps per-user data. Windows: the known folder for local application
// data. Elsewhere (tests and tools): $XDG_DATA_HOME, else ~/.local/share.
#include <filesystem>
#include <memory>

#include "base/result.h"

namespace pinnacove::framework {

class PathResolver {
public:
    virtual ~PathResolver() = default;
    virtual Result<std::filesystem::path> LocalAppDataFolder() const = 0;
};

std::unique_ptr<PathResolver> CreatePlatformPathResolver();

// A resolver that always answers `folder` (or fails with `error` when it is set); for tests.
class FixedPathResolver final : public PathResolver {
public:
    explicit FixedPathResolver(std::filesystem::path folder, std::string error = {})
        : m_folder(std::move(folder)), m_error(std::move(error)) {}
    Result<std::filesystem::path> LocalAppDataFolder() const override {
        if (!m_error.empty()) return Err(m_error);
        return m_folder;
    }

private:
    std::filesystem::path m_folder;
    std::string m_error;
};

}  // namespace pinnacove::framework
