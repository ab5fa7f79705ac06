#pragma once
// Reading the arguments of page calls to the plug-ins: the same refusal text as the program's
// own commands, "invalid args `<key>` for command `<name>`: <reason>".
#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pinnacove::framework {

inline std::string InvalidArgs(std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// The member `key` of the call's arguments, or nullptr when it is missing (a JSON null
// counts as missing: pages send undefined optional arguments either way).
inline const nlohmann::json* FindArg(const nlohmann::json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace pinnacove::framework
