#pragma once
// One row of an area's command table. The dispatcher joins the areas' tables; a row without a
// body names a command that is not built yet, which the framework answers as not found.
#include <span>
#include <string_view>

#include "framework/app.h"

namespace pinnacove::commands {

// A synchronous body answers before it returns, on the main thread; an asynchronous one reads
// its arguments there and answers later from the blocking pool (AnswerFromBlockingPool).
enum class CommandKind { kSync, kAsync };

using CommandBody = void (*)(const framework::AppHandle&, framework::InvokeRequest&, framework::Responder&);

struct CommandEntry {
    std::string_view name;
    CommandKind kind;
    CommandBody body;  // null: not built yet
};

using CommandTable = std::span<const CommandEntry>;

}  // namespace pinnacove::commands
