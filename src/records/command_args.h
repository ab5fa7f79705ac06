#pragma once
// Reading one command argument out of a call's payload, with the texts the page sees when
// an argument is missing, of the wrong type or out of range:
//   "invalid args `<key>` for command `<command>`: <cause>"
// where the cause is "command <command> missing required key <key>", the bytes-payload
// text, or the JSON reader's own message.
//
// Each argument type of the command table has its reader: text, boolean, signed 32-bit
// integer, optional unsigned 32-bit integer, optional text, list of text, and records,
// lists of records and optional records of this module. Optional arguments take an absent
// key or null as absent; every other argument requires its key.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "records/json_reader.h"

namespace pinnacove::records {

struct CommandArgs {
    std::string_view command;
    const nlohmann::json& object;  // the payload object (ignored for a bytes payload)
    bool bytesPayload = false;
};

std::string InvalidArgs(std::string_view command, std::string_view key, std::string_view cause);

// The value under `key`; nullptr when the key is absent and `optional` is set; the
// argument error when it is absent otherwise, or when the payload is a byte body.
Result<const nlohmann::json*> FindArg(const CommandArgs& args, std::string_view key, bool optional);

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// T is any type with a ReadValue overload: std::string, bool, std::int32_t,
// std::optional<std::uint32_t>, std::optional<std::string>, std::vector<std::string>, a
// record, a std::vector or std::optional of a record.
template <class T>
Result<T> ReadArg(const CommandArgs& args, std::string_view key) {
    auto found = FindArg(args, key, detail::IsOptional<T>::value);
    if (!found) return std::move(found).takeError();
    if (*found == nullptr) return T{};
    auto value = ReadFromValue<T>(**found);
    if (!value) return Err(InvalidArgs(args.command, key, value.error()));
    return value;
}

inline Result<std::string> ReadTextArg(const CommandArgs& args, std::string_view key) {
    return ReadArg<std::string>(args, key);
}
inline Result<std::vector<std::string>> ReadTextListArg(const CommandArgs& args, std::string_view key) {
    return ReadArg<std::vector<std::string>>(args, key);
}
inline Result<bool> ReadBoolArg(const CommandArgs& args, std::string_view key) {
    return ReadArg<bool>(args, key);
}
inline Result<std::int32_t> ReadI32Arg(const CommandArgs& args, std::string_view key) {
    return ReadArg<std::int32_t>(args, key);
}
inline Result<std::optional<std::uint32_t>> ReadOptionalU32Arg(const CommandArgs& args, std::string_view key) {
    return ReadArg<std::optional<std::uint32_t>>(args, key);
}
inline Result<std::optional<std::string>> ReadOptionalTextArg(const CommandArgs& args, std::string_view key) {
    return ReadArg<std::optional<std::string>>(args, key);
}

}  // namespace pinnacove::records
