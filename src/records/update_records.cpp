#include "records/update_records.h"

#include "records/record_table.h"

namespace pinnacove::records {
namespace {

using enum Presence;

constexpr std::array kFields = {
    Field<&PersistedUpdateMetadata::version>("version", kRequired),
    Field<&PersistedUpdateMetadata::currentVersion>("currentVersion", kRequired),
    Field<&PersistedUpdateMetadata::target>("target", kRequired),
    Field<&PersistedUpdateMetadata::body>("body", kRequiredInArray),
    Field<&PersistedUpdateMetadata::date>("date", kRequiredInArray),
};

nlohmann::json OptionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

Status ReadValue(JsonReader& reader, PersistedUpdateMetadata& out) {
    return ReadRecord(reader, out, "PersistedUpdateMetadata", kFields);
}

void WriteValue(JsonWriter& writer, const PersistedUpdateMetadata& value) {
    WriteRecord(writer, value, kFields);
}

nlohmann::json ToJsonValue(const PersistedUpdateMetadata& value) {
    nlohmann::json object = nlohmann::json::object();
    object["version"] = value.version;
    object["currentVersion"] = value.currentVersion;
    object["target"] = value.target;
    object["body"] = OptionalText(value.body);
    object["date"] = OptionalText(value.date);
    return object;
}

}  // namespace pinnacove::records
