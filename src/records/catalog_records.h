#pragma once
// The launcher catalogue configuration that the page passes to get_launcher_catalog: which
// folders to walk and what to collect. Read only; camelCase keys.
#include <cstdint>
#include <string>
#include <vector>

#include "records/json_reader.h"

namespace pinnacove::records {

struct CatalogFolderConfig {
    std::string path;
    std::uint64_t maxDepth = 2;  // the walk caps it and reads 0 as its deepest setting
    bool enabled = true;         // false: listed as a root, not walked

    bool operator==(const CatalogFolderConfig&) const = default;
};

struct LauncherCatalogConfig {
    std::vector<CatalogFolderConfig> folders;
    std::vector<std::string> extensions;
    bool includeFolders = true;
    bool includeRegisteredApps = true;

    bool operator==(const LauncherCatalogConfig&) const = default;
};

Status ReadValue(JsonReader& reader, CatalogFolderConfig& out);
Status ReadValue(JsonReader& reader, LauncherCatalogConfig& out);

}  // namespace pinnacove::records
