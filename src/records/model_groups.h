#pragma once
// The folders a model proposes in its answer. Models do not keep to one spelling of the
// keys, so each field has a snake_case, a camelCase and a short key, and nothing is
// required. Read only, from text.
#include <optional>
#include <string>
#include <vector>

#include "records/json_reader.h"

namespace pinnacove::records {

struct ModelGroup {
    std::string folderName;                 // also "folderName", "name"
    std::vector<std::string> iconKeys;      // also "iconKeys", "keys"
    std::optional<std::string> folderSize;  // also "folderSize", "size"; not validated here

    bool operator==(const ModelGroup&) const = default;
};

struct ModelGroupsPayload {
    std::vector<ModelGroup> groups;

    bool operator==(const ModelGroupsPayload&) const = default;
};

Status ReadValue(JsonReader& reader, ModelGroup& out);
Status ReadValue(JsonReader& reader, ModelGroupsPayload& out);

}  // namespace pinnacove::records
