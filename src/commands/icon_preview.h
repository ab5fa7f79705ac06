#pragma once
// The icon dialog's preview commands: asynchronous; they trim their path, answer a blank
// one at once with the empty string, and run the picture work on the blocking pool.
#include <cstdint>

#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

// The launcher never draws an icon larger than this; a larger picture only costs the shell's
// time and memory.
inline constexpr std::uint32_t kLargestPreviewEdge = 512;
// The edge a drag preview is made at: 32 for none or a negative one, at most the largest.
std::uint32_t DragPreviewEdge(std::int32_t asked);

void GetDragPreviewIcon(const framework::AppHandle& app, framework::InvokeRequest& request,
                        framework::Responder& responder);
void GetCustomIconSource(const framework::AppHandle& app, framework::InvokeRequest& request,
                         framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable IconPreviewCommands();

}  // namespace pinnacove::commands
