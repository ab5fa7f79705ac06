#pragma once
// Reading one command argument out of a call's payload, with the texts the page sees when
// an argument is missing, of the wrong type or out of range.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace pinnacove::records {

struct CommandArgs {
    std::string_view command;
    const nlohmann::json& object;  // the payload object (ignored for a bytes payload)
    bool bytesPayload = false;
};

// "invalid args `<key>` for command `<command>`: <cause>"
std::string InvalidArgs(std::string_view command, std::string_view key, std::string_view cause);

Result<std::string> ReadTextArg(const CommandArgs& args, std::string_view key);
Result<std::vector<std::string>> ReadTextListArg(const CommandArgs& args, std::string_view key);

}  // namespace pinnacove::records
