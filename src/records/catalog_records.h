#pragma once
// The launcher catalogue configuration that the page passes to get_launcher_catalog: which
// folders to walk and what to collect. Read only; camelCase keys.
#include <cstdint>
#include <string>
#include <vector>

#include "records/json_reader.h"
#include "records/json_writer.h"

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

// What the walk of a LauncherCatalogConfig answers. Written only; camelCase keys in field order.
struct LauncherCatalogRoot {
    std::string key;  // the path with "/" separators, no trailing "/", lower-cased
    std::string path;
    std::uint64_t maxDepth = 0;  // as configured, capped at 8; 0 stays 0
    bool enabled = true;
    bool exists = false;
    bool duplicate = false;
    std::uint64_t entryCount = 0;

    bool operator==(const LauncherCatalogRoot&) const = default;
};

struct LauncherCatalogEntry {
    std::string path;
    std::string name;
    std::string parent;
    bool isFile = false;
    bool isFolder = false;
    std::string targetPath;
    bool registeredApp = false;

    bool operator==(const LauncherCatalogEntry&) const = default;
};

struct LauncherCatalog {
    std::vector<LauncherCatalogRoot> roots;
    std::vector<LauncherCatalogEntry> entries;
    bool truncated = false;

    bool operator==(const LauncherCatalog&) const = default;
};

struct DefaultLauncherFolder {
    std::string path;
    std::uint64_t maxDepth = 0;

    bool operator==(const DefaultLauncherFolder&) const = default;
};

void WriteValue(JsonWriter& writer, const LauncherCatalogRoot& value);
void WriteValue(JsonWriter& writer, const LauncherCatalogEntry& value);
void WriteValue(JsonWriter& writer, const LauncherCatalog& value);
void WriteValue(JsonWriter& writer, const DefaultLauncherFolder& value);

}  // namespace pinnacove::records
