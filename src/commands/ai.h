#pragma once
// Assistant commands: the chat, the organising agent and applying its draft, one-shot
// classification of icons into folders, cancelling a running request, and the built-in icon
// category table.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

// Asynchronous; reads "config", then "icons", and answers the validated groups of one model
// request, or rejects with the failure text.
void AiClassifyIcons(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder);

// Asynchronous; reads "requestId", "config" and "messages" and answers the chat's reply with
// any folder proposal and website icons its tools prepared.
void AiChat(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder);

// Asynchronous; reads "requestId", "config" and "icons" and answers the organising agent's
// validated draft with its run id.
void AiOrganizeIconsAgent(const framework::AppHandle& app, framework::InvokeRequest& request,
                          framework::Responder& responder);

// Synchronous; reads "runId" and "groups" and marks that run of the assistant's memory as
// applied with those groups. Answers null.
void AiOrganizeRecordApply(const framework::AppHandle& app, framework::InvokeRequest& request,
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
