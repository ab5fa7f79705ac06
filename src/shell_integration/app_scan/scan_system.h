#pragma once
// What the application finds and the launcher catalogue read of the system: folder listings
// with attributes and reparse tags, known folders, file tests, the registry's App Paths, the
// environment, the Store applications and shortcut targets. One narrow interface, so that the
// finds, the merge and the walk run natively over fakes; Windows has the real one, elsewhere
// a portable one that lists folders through std::filesystem and finds nothing else. Every
// call is blocking and reports failure as "nothing"; implementations keep no state of their
// own and may be used from any blocking-pool thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinnacove::app_scan {

// A reparse tag with this bit is a name surrogate: symbolic links and junctions.
inline constexpr std::uint32_t kNameSurrogateBit = 1u << 29;
// The tag Windows gives a symbolic link; the portable listing reports links with it.
inline constexpr std::uint32_t kSymlinkReparseTag = 0xA000000C;

struct DirectoryEntry {
    std::filesystem::path path;  // the native path, for listing it in turn
    std::string pathText;        // UTF-8, each ill-formed part replaced by U+FFFD
    std::string name;            // the same for the last component
    bool nameValid = true;       // false when the name was not well-formed Unicode
    bool isDirectory = false;    // for a link: whether it points at a directory
    bool isReparsePoint = false;
    std::uint32_t reparseTag = 0;

    bool IsLinkToDirectory() const { return isReparsePoint && (reparseTag & kNameSurrogateBit) && isDirectory; }
};

enum class KnownFolder : std::uint8_t { kPrograms, kCommonPrograms, kDesktop, kPublicDesktop, kQuickLaunch };

enum class RegistryRoot : std::uint8_t { kLocalMachine, kCurrentUser };

// A registry value as stored: its type and its data as UTF-16 units (a text value's NULs
// included). At most kMaxRegistryValueUnits are ever read.
struct RegistryValue {
    std::uint32_t type = 0;
    std::u16string units;
};
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::size_t kMaxRegistryValueUnits = 32767;

// One item of the Store applications folder. An absent field could not be read.
struct StoreAppItem {
    std::optional<std::string> appUserModelId;
    std::optional<std::string> displayName;
};

class ScanSystem {
public:
    virtual ~ScanSystem() = default;

    // The folder's entries in listing order; nothing when it cannot be listed.
    virtual std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::filesystem::path& folder) = 0;
    virtual std::optional<std::string> KnownFolderPath(KnownFolder folder) = 0;
    // Existence tests on a UTF-8 path, links followed.
    virtual bool IsDirectory(std::string_view path) = 0;
    virtual bool IsFile(std::string_view path) = 0;
    // Subkey names in registry order (names that cannot be read left out); nothing when the
    // key cannot be opened for reading.
    virtual std::optional<std::vector<std::string>> RegistrySubkeys(RegistryRoot root, std::string_view key) = 0;
    // The default (unnamed) value of a key; nothing when the key or value cannot be read.
    virtual std::optional<RegistryValue> RegistryDefaultValue(RegistryRoot root, std::string_view key) = 0;
    // Set variables with a well-formed Unicode value only.
    virtual std::optional<std::string> Environment(std::string_view name) = 0;
    // Visits the Store applications in the shell's order until `visit` returns false; a shell
    // failure ends the visit early without a word.
    virtual void EnumerateStoreApps(const std::function<bool(const StoreAppItem&)>& visit) = 0;
    // The target of a shortcut file, through the process-wide cache; nothing for any other
    // file and for a shortcut that cannot be read.
    virtual std::optional<std::string> ShortcutTarget(const std::string& path) = 0;
};

// Folder listing and file tests through std::filesystem (a symbolic link is reported as a
// reparse point with kSymlinkReparseTag), the process environment and the shortcut-target
// cache; no known folders, no registry, no Store. Tests derive their fakes from it.
class PortableScanSystem : public ScanSystem {
public:
    std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::filesystem::path& folder) override;
    std::optional<std::string> KnownFolderPath(KnownFolder folder) override;
    bool IsDirectory(std::string_view path) override;
    bool IsFile(std::string_view path) override;
    std::optional<std::vector<std::string>> RegistrySubkeys(RegistryRoot root, std::string_view key) override;
    std::optional<RegistryValue> RegistryDefaultValue(RegistryRoot root, std::string_view key) override;
    std::optional<std::string> Environment(std::string_view name) override;
    void EnumerateStoreApps(const std::function<bool(const StoreAppItem&)>& visit) override;
    std::optional<std::string> ShortcutTarget(const std::string& path) override;
};

// The system's own: Win32 on Windows, PortableScanSystem elsewhere. Lives for the process.
ScanSystem& SystemScanSystem();

// UTF-8 with each ill-formed sequence replaced by U+FFFD.
std::string LossyUtf8(std::string_view bytes);

}  // namespace pinnacove::app_scan
