#include "commands/desktop_file.h"

#include "app_shell/settings/settings_store.h"
#include "commands/command_args.h"
#include "records/json_writer.h"
#include "shell_integration/new_file/new_file.h"

namespace pinnacove::commands {

void CreateNewFile(const framework::AppHandle& app, framework::InvokeRequest& request,
                   framework::Responder& responder) {
    auto kind = records::ReadTextArg(ArgsOf(request), "kind");
    if (!kind) return responder.Reject(kind.error());
    // Only a JSON string counts; an unreadable store or another type leaves the setting unset.
    std::optional<std::string> targetDir;
    if (auto setting = settings::ReadSetting(app, "createFileTargetDir"); setting && setting->is_string())
        targetDir = setting->get<std::string>();
    auto created = new_file::CreateNewFile(*kind, targetDir, new_file::SystemNewFilePlatform());
    if (!created) return responder.Reject(created.error());
    responder.Resolve(records::ToCompactJson(*created));
}

CommandTable DesktopFileCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"create_new_file", CommandKind::kSync, CreateNewFile},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
