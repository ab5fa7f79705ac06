#pragma once
// The website icon command: `extract_website_icon` finds a site's icons from the address the
// user typed and answers the normalised address, a title and up to 8 PNG data URIs, best first.
#include "commands/command_table.h"
#include "framework/app.h"

namespace pinnacove::commands {

void ExtractWebsiteIconCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                               framework::Responder& responder);

// The rows of this area in the dispatcher.
CommandTable WebsiteIconCommands();

}  // namespace pinnacove::commands
