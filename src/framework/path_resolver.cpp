/*
 * Finds the per-user data folder by asking the shell on Windows and by reading environment
 * variables elsewhere, and reports a missing answer as an error result.
 */
#include "framework/path_resolver.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "base/text_encoding.h"
#include "base/win32/handles.h"
#endif

namespace pinnacove::framework {
namespace {

class PlatformPathResolver final : public PathResolver {
public:
    Result<std::filesystem::path> LocalAppDataFolder() const override {
#ifdef _WIN32
        // The shell allocates the text even on some failures; it is ours to free either way.
        win32::UniqueCoTaskMem<PWSTR> owned;
        const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, owned.Out());
        const PWSTR raw = owned.Get();
        if (FAILED(hr) || !raw) {
            return Err("unknown path: the local application data folder is unavailable (HRESULT 0x" + [&] {
                char buf[16];
                // Eight padded hex digits and the terminator need 9 of the 16 bytes; E_FAIL, for
                // example, prints as 80004005.
                std::snprintf(buf, sizeof buf, "%08lX", static_cast<unsigned long>(hr));
                return std::string(buf);
            }() + ")");
        }
        // The path copies the text, so it stays valid after `owned` frees the shell's buffer on
        // return.
        return std::filesystem::path(raw);
#else
        // An empty variable counts as unset: with XDG_DATA_HOME="" and HOME=/home/u the answer is
        // /home/u/.local/share. The folder is neither created nor checked for existence here.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg);
        if (const char* home = std::getenv("HOME"); home && *home) {
            return std::filesystem::path(home) / ".local" / "share";
        }
        return Err("unknown path: neither XDG_DATA_HOME nor HOME is set");
#endif
    }
};

}  // namespace

std::unique_ptr<PathResolver> CreatePlatformPathResolver() {
    return std::make_unique<PlatformPathResolver>();
}

}  // namespace pinnacove::framework
