#pragma once
// The installed-application scan behind the quick-import dialog: the finds of every source,
// merged and sorted, each marked against the icon library (new, possible or exact duplicate)
// and as a system tool or not. Never fails: whatever cannot be read only leaves finds out.
// Blocking; runs on one pool thread.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "framework/app.h"
#include "records/icon_records.h"
#include "records/snapshot_records.h"
#include "shell_integration/app_scan/app_finds.h"

namespace pinnacove::app_scan {

using LibraryLoader = std::function<Result<std::vector<records::SnapshotIconItem>>()>;

// Per match key, how many finds of each source label were merged away into it.
using MergedSourcesByKey = std::unordered_map<std::string, std::map<std::string, std::uint64_t>>;

std::vector<records::ImportCandidate> ScanInstalledApps(ScanSystem& system, const LibraryLoader& loadLibrary);
// The system's scan against the application's icon library.
std::vector<records::ImportCandidate> ScanInstalledApps(const framework::AppHandle& app);

std::vector<records::ImportCandidate> ClassifyImportCandidates(ScanSystem& system, const std::vector<ScannedApp>& apps,
                                                               const std::set<std::string>& libraryKeys,
                                                               const std::unordered_set<std::string>& libraryNames,
                                                               const MergedSourcesByKey& mergedSources);

bool IsSystemTool(ScanSystem& system, std::string_view sourcePath, std::string_view targetPath);
bool IsSystemFolderPath(std::string_view path);

}  // namespace pinnacove::app_scan
