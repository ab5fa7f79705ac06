/*
 * Joins the command tables into one list, indexes that list by name, and answers calls through the
 * index. Both the list and the index are built once, on first use, and stay unchanged afterwards.
 * A call is looked up first, then checked for an unreadable argument, and only then handed to the
 * command's body. The boolean result tells the framework whether the call was taken here.
 */
#include "main/dispatcher.h"

#include <string_view>
#include <unordered_map>

#include "base/fatal.h"
#include "commands/ai.h"
#include "commands/catalog.h"
#include "commands/desktop_file.h"
#include "commands/icon.h"
#include "commands/icon_image.h"
#include "commands/icon_preview.h"
#include "commands/layout.h"
#include "commands/search.h"
#include "commands/shell_menu.h"
#include "commands/shortcut.h"
#include "commands/startup.h"
#include "commands/updater.h"
#include "commands/wallpaper.h"
#include "commands/website_icon.h"
#include "commands/window.h"
#include "records/command_args.h"

namespace pinnacove::program {
namespace {

using commands::CommandEntry;

std::vector<CommandEntry> JoinTables() {
    std::vector<CommandEntry> all;
    for (const commands::CommandTable table :
         {commands::WindowCommands(), commands::ShortcutCommands(), commands::StartupCommands(),
          commands::LayoutCommands(), commands::IconCommands(), commands::IconPreviewCommands(),
          commands::IconImageCommands(), commands::WebsiteIconCommands(), commands::AiCommands(),
          commands::UpdaterCommands(), commands::WallpaperCommands(), commands::CatalogCommands(),
          commands::SearchCommands(), commands::DesktopFileCommands(), commands::ShellMenuCommands()}) {
        // Entries are copied, so the joined list does not depend on the tables after this.
        all.insert(all.end(), table.begin(), table.end());
    }
    return all;
}

// Names matched whole and exactly: no trimming, no case folding.
const std::unordered_map<std::string_view, const CommandEntry*>& CommandsByName() {
    // The index holds pointers into the vector from ProgramCommands, which is static and const, so
    // its elements never move. Building it from a temporary list would leave the pointers
    // dangling.
    static const std::unordered_map<std::string_view, const CommandEntry*> index = [] {
        std::unordered_map<std::string_view, const CommandEntry*> byName;
        for (const CommandEntry& entry : ProgramCommands()) {
            // emplace refuses a name already present. Without the check, the second entry would be
            // dropped silently and its body never reached.
            if (!byName.emplace(entry.name, &entry).second)
                FatalError("command `" + std::string(entry.name) + "` is listed by two command tables");
        }
        return byName;
    }();
    return index;
}

}  // namespace

const std::vector<CommandEntry>& ProgramCommands() {
    static const std::vector<CommandEntry> all = JoinTables();
    return all;
}

bool DispatchCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder) {
    const auto& byName = CommandsByName();
    const auto found = byName.find(request.command);
    // Both cases return before the responder is touched, which leaves the call open for the
    // framework to reject.
    if (found == byName.end() || !found->second->body) return false;
    // Refused before the body runs, whichever argument it is: the call's arguments cannot be
    // taken as the page sent them.
    if (request.unreadableArg) {
        responder.Reject(
            records::InvalidArgs(request.command, request.unreadableArg->key, request.unreadableArg->reason));
        // True because the call has been answered, even though the answer is a rejection.
        return true;
    }
    found->second->body(app, request, responder);
    return true;
}

}  // namespace pinnacove::program
