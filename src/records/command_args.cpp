#include "records/command_args.h"

namespace pinnacove::records {
namespace {

using json = nlohmann::json;

std::string Describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case json::value_t::number_integer: return "integer `" + value.dump() + "`";
        case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case json::value_t::string: return "string " + value.dump();
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        default: return "value";
    }
}

// The value under `key`, or the error for an absent key / a bytes payload.
Result<const json*> Lookup(const CommandArgs& args, std::string_view key) {
    if (args.bytesPayload) {
        return Err(InvalidArgs(args.command, key,
                               "command " + std::string(args.command) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
    }
    const auto it = args.object.is_object() ? args.object.find(key) : args.object.end();
    if (!args.object.is_object() || it == args.object.end()) {
        return Err(InvalidArgs(args.command, key,
                               "command " + std::string(args.command) + " missing required key " + std::string(key)));
    }
    return &*it;
}

}  // namespace

std::string InvalidArgs(std::string_view command, std::string_view key, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(cause);
}

Result<std::string> ReadTextArg(const CommandArgs& args, std::string_view key) {
    auto value = Lookup(args, key);
    if (!value) return std::move(value).takeError();
    if (!(*value)->is_string()) {
        return Err(InvalidArgs(args.command, key, "invalid type: " + Describe(**value) + ", expected a string"));
    }
    return (*value)->get<std::string>();
}

Result<std::vector<std::string>> ReadTextListArg(const CommandArgs& args, std::string_view key) {
    auto value = Lookup(args, key);
    if (!value) return std::move(value).takeError();
    if (!(*value)->is_array()) {
        return Err(InvalidArgs(args.command, key, "invalid type: " + Describe(**value) + ", expected a sequence"));
    }
    std::vector<std::string> list;
    for (const json& element : **value) {
        if (!element.is_string()) {
            return Err(InvalidArgs(args.command, key, "invalid type: " + Describe(element) + ", expected a string"));
        }
        list.push_back(element.get<std::string>());
    }
    return list;
}

}  // namespace pinnacove::records
