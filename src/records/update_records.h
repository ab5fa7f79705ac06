#pragma once
// The pending update that the updater remembers across restarts, kept by the store plug-in
// in ".update-state.json" under "pending-update". It travels to and from the store as a
// JSON value (whose objects are sorted by key); the same five members, in field order,
// form the "update" of the update-check result, written as text.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records {

struct PersistedUpdateMetadata {
    std::string version;
    std::string currentVersion;
    std::string target;
    std::optional<std::string> body;  // release notes
    std::optional<std::string> date;  // publication date as the updater renders it

    bool operator==(const PersistedUpdateMetadata&) const = default;
};

// Object: "body" and "date" may be missing or null. Array: exactly five elements.
Status ReadValue(JsonReader& reader, PersistedUpdateMetadata& out);
// Compact text in field order, "body" and "date" null when absent.
void WriteValue(JsonWriter& writer, const PersistedUpdateMetadata& value);
// The value handed to the store: all five members, absent ones as null.
nlohmann::json ToJsonValue(const PersistedUpdateMetadata& value);

}  // namespace pinnacove::records
