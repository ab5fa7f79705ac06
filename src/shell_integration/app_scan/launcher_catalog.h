#pragma once
// The launcher catalogue: the files, folders and registered applications that the search
// panel offers beside the engine's results, collected from the folders a LauncherCatalogConfig
// names; and the default folders the settings propose. Both always succeed: a folder that is
// missing or unreadable shows only in its root record. Blocking; one pool thread per call.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/catalog_records.h"
#include "shell_integration/app_scan/scan_system.h"

namespace pinnacove::app_scan {

inline constexpr std::size_t kMaxCatalogRoots = 16;
inline constexpr std::size_t kMaxCatalogEntries = 20000;
inline constexpr std::uint64_t kMaxCatalogDepth = 8;
// A root configured with depth 0 asks for everything; this bounds it.
inline constexpr std::uint64_t kUnlimitedCatalogDepth = 32;
// Of the configured extensions, the first this many are used; one longer than
// kMaxCatalogExtensionBytes (before its dots are removed) names no file and is skipped.
inline constexpr std::size_t kMaxCatalogExtensions = 256;
inline constexpr std::size_t kMaxCatalogExtensionBytes = 64;

// Derived once per call from the configuration.
struct CatalogWalkSettings {
    std::vector<std::string> extensions;  // trimmed, leading dots removed, lower-cased; at most 256
    bool allFiles = false;                // some entry was exactly "*"
    bool includeFolders = true;
};

CatalogWalkSettings MakeCatalogWalkSettings(const records::LauncherCatalogConfig& config);

// "C:\Users\Me\Desktop\" and "c:/users/me/desktop" share the key "c:/users/me/desktop".
std::string CatalogRootKey(std::string_view trimmedPath);

records::LauncherCatalog GetLauncherCatalog(ScanSystem& system, const records::LauncherCatalogConfig& config);
std::vector<records::DefaultLauncherFolder> GetDefaultLauncherFolders(ScanSystem& system);

void WalkCatalogFolder(ScanSystem& system, const std::filesystem::path& folder, const std::string& folderText,
                       std::uint64_t depth, const CatalogWalkSettings& settings,
                       std::vector<records::LauncherCatalogEntry>& entries);

// The parent of a path as text ("C:\" for "C:\a.exe"); empty when there is none.
std::string ParentPathText(std::string_view path);

// The summary line of one walk, as the search debug log gets it.
std::string CatalogSummaryLine(const records::LauncherCatalog& catalog);

}  // namespace pinnacove::app_scan
