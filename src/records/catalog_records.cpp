#include "records/catalog_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

constexpr std::array kCatalogFolderFields = {
    InField<&CatalogFolderConfig::path>("path", kRequired),
    InField<&CatalogFolderConfig::maxDepth>("maxDepth", kDefaulted),
    InField<&CatalogFolderConfig::enabled>("enabled", kDefaulted),
};

constexpr std::array kLauncherCatalogFields = {
    InField<&LauncherCatalogConfig::folders>("folders", kDefaulted),
    InField<&LauncherCatalogConfig::extensions>("extensions", kDefaulted),
    InField<&LauncherCatalogConfig::includeFolders>("includeFolders", kDefaulted),
    InField<&LauncherCatalogConfig::includeRegisteredApps>("includeRegisteredApps", kDefaulted),
};

}  // namespace

Status ReadValue(JsonReader& reader, CatalogFolderConfig& out) {
    return ReadRecord(reader, out, "CatalogFolderConfig", kCatalogFolderFields);
}
Status ReadValue(JsonReader& reader, LauncherCatalogConfig& out) {
    return ReadRecord(reader, out, "LauncherCatalogConfig", kLauncherCatalogFields);
}

}  // namespace pinnacove::records
