#pragma once
// One opened "settings.json", the store the back end shares with the pages: the narrow view
// that the start-up, language and shortcut logic are tested against.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace pinnacove::settings {

class SettingsFile {
public:
    virtual ~SettingsFile() = default;
    virtual std::optional<nlohmann::json> Get(const std::string& key) = 0;
    virtual void Set(const std::string& key, nlohmann::json value) = 0;
    virtual Status Save() = 0;
};

}  // namespace pinnacove::settings
