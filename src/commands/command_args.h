#pragma once
// The argument view of a command call, as the records' argument readers take it.
#include "framework/invoke.h"
#include "records/command_args.h"

namespace pinnacove::commands {

inline records::CommandArgs ArgsOf(const framework::InvokeRequest& request) {
    return {request.command, request.args, request.bytes.has_value()};
}

}  // namespace pinnacove::commands
