#pragma once
// Layout-store commands: synchronous, run on the main thread inside the dispatcher.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void GetLayoutPayload(const framework::AppHandle& app, framework::InvokeRequest& request,
                      framework::Responder& responder);
void SetLayoutPayload(const framework::AppHandle& app, framework::InvokeRequest& request,
                      framework::Responder& responder);
void GetLayoutPayloads(const framework::AppHandle& app, framework::InvokeRequest& request,
                       framework::Responder& responder);
void SetLayoutPayloads(const framework::AppHandle& app, framework::InvokeRequest& request,
                       framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable LayoutCommands();

}  // namespace pinnacove::commands
