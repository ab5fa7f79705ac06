/*
 * Finds one argument in a call's payload and words the error when it cannot. FindArg does the
 * lookup, and ReadArg in the header converts what it finds, using InvalidArgs for both kinds of
 * failure.
 */
#include "records/command_args.h"

namespace pinnacove::records {

std::string InvalidArgs(std::string_view command, std::string_view key, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(cause);
}

Result<const nlohmann::json*> FindArg(const CommandArgs& args, std::string_view key, bool optional) {
    // A byte body has no keys at all, so even an optional argument cannot be read from it.
    if (args.bytesPayload) {
        return Err(InvalidArgs(args.command, key,
                               "command " + std::string(args.command) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
    }
    // A payload that is not an object counts as having no keys and falls through to the absent
    // cases.
    if (args.object.is_object()) {
        const auto it = args.object.find(key);
        // The pointer leads into the payload, so it is valid only while that lives unchanged. A
        // JSON null gives a pointer to a null value, not nullptr.
        if (it != args.object.end()) return &*it;
    }
    if (optional) return static_cast<const nlohmann::json*>(nullptr);
    return Err(InvalidArgs(args.command, key,
                           "command " + std::string(args.command) + " missing required key " + std::string(key)));
}

}  // namespace pinnacove::records
