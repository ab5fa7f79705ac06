/*
 * Reads the launcher catalogue settings and writes the result of the walk, using one constant
 * table per record. Settings have InField rows and a ReadValue overload, results have OutField
 * rows and a WriteValue overload, so neither side can be used in the other direction. A catalogue
 * writes its roots and entries through their own overloads, and the order of rows is the order of
 * keys.
 */
#include "records/catalog_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

// Only the path must be given. {"path": "C:/Tools"} yields maxDepth 2 and enabled true, from the
// initialisers in CatalogFolderConfig.
constexpr std::array kCatalogFolderFields = {
    InField<&CatalogFolderConfig::path>("path", kRequired),
    InField<&CatalogFolderConfig::maxDepth>("maxDepth", kDefaulted),
    InField<&CatalogFolderConfig::enabled>("enabled", kDefaulted),
};

// Every row is defaulted, so {} is a valid configuration: no folders, no extensions, and both
// flags true.
constexpr std::array kLauncherCatalogFields = {
    InField<&LauncherCatalogConfig::folders>("folders", kDefaulted),
    InField<&LauncherCatalogConfig::extensions>("extensions", kDefaulted),
    InField<&LauncherCatalogConfig::includeFolders>("includeFolders", kDefaulted),
    InField<&LauncherCatalogConfig::includeRegisteredApps>("includeRegisteredApps", kDefaulted),
};

// The members differ in type, yet std::array deduces one element type, so all rows must describe
// the same record. No row has an Emit condition: a root that is disabled, missing or a duplicate
// still writes all its keys.
constexpr std::array kCatalogRootFields = {
    OutField<&LauncherCatalogRoot::key>("key"),
    OutField<&LauncherCatalogRoot::path>("path"),
    OutField<&LauncherCatalogRoot::maxDepth>("maxDepth"),
    OutField<&LauncherCatalogRoot::enabled>("enabled"),
    OutField<&LauncherCatalogRoot::exists>("exists"),
    OutField<&LauncherCatalogRoot::duplicate>("duplicate"),
    OutField<&LauncherCatalogRoot::entryCount>("entryCount"),
};

constexpr std::array kCatalogEntryFields = {
    OutField<&LauncherCatalogEntry::path>("path"),
    OutField<&LauncherCatalogEntry::name>("name"),
    OutField<&LauncherCatalogEntry::parent>("parent"),
    OutField<&LauncherCatalogEntry::isFile>("isFile"),
    OutField<&LauncherCatalogEntry::isFolder>("isFolder"),
    OutField<&LauncherCatalogEntry::targetPath>("targetPath"),
    OutField<&LauncherCatalogEntry::registeredApp>("registeredApp"),
};

// The truncated flag is written even when false, so the page need not treat a missing key as a
// case of its own.
constexpr std::array kCatalogFields = {
    OutField<&LauncherCatalog::roots>("roots"),
    OutField<&LauncherCatalog::entries>("entries"),
    OutField<&LauncherCatalog::truncated>("truncated"),
};

constexpr std::array kDefaultFolderFields = {
    OutField<&DefaultLauncherFolder::path>("path"),
    OutField<&DefaultLauncherFolder::maxDepth>("maxDepth"),
};

}  // namespace

Status ReadValue(JsonReader& reader, CatalogFolderConfig& out) {
    return ReadRecord(reader, out, "CatalogFolderConfig", kCatalogFolderFields);
}
Status ReadValue(JsonReader& reader, LauncherCatalogConfig& out) {
    return ReadRecord(reader, out, "LauncherCatalogConfig", kLauncherCatalogFields);
}

void WriteValue(JsonWriter& writer, const LauncherCatalogRoot& value) {
    WriteRecord(writer, value, kCatalogRootFields);
}
void WriteValue(JsonWriter& writer, const LauncherCatalogEntry& value) {
    WriteRecord(writer, value, kCatalogEntryFields);
}
void WriteValue(JsonWriter& writer, const LauncherCatalog& value) {
    WriteRecord(writer, value, kCatalogFields);
}
void WriteValue(JsonWriter& writer, const DefaultLauncherFolder& value) {
    WriteRecord(writer, value, kDefaultFolderFields);
}

}  // namespace pinnacove::records
