#pragma once
// Assistant commands: one-shot classification of icons into folders, cancelling a running
// request, and the built-in icon category table.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

// Asynchronous; reads "config", then "icons", and answers the validated groups of one model
// request, or rejects with the failure text.
void AiClassifyIcons(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder);

// Synchronous; cancels the run registered under "requestId", if any. Never fails once its
// argument is read.
void AiCancel(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);

// Synchronous; the built-in category table, whatever the user has edited. Never fails.
void GetBuiltinIconCategories(const framework::AppHandle& app, framework::InvokeRequest& request,
                              framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable AiCommands();

}  // namespace pinnacove::commands
