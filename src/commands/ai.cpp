#include "commands/ai.h"

#include "ai/icon_categories.h"
#include "ai/run_registry.h"
#include "commands/command_args.h"
#include "records/json_writer.h"

namespace pinnacove::commands {

void AiCancel(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder) {
    auto& registry = app.State<ai::AiRunRegistry>();
    auto requestId = records::ReadTextArg(ArgsOf(request), "requestId");
    if (!requestId) return responder.Reject(requestId.error());
    registry.Cancel(*requestId);
    responder.Resolve("null");
}

void GetBuiltinIconCategories(const framework::AppHandle&, framework::InvokeRequest&, framework::Responder& responder) {
    responder.Resolve(records::ToCompactJson(ai::BuiltinIconCategories()));
}

CommandTable AiCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"ai_chat", CommandKind::kAsync, nullptr},                  // not built yet
        {"ai_organize_icons_agent", CommandKind::kAsync, nullptr},  // not built yet
        {"ai_classify_icons", CommandKind::kAsync, nullptr},        // not built yet
        {"ai_cancel", CommandKind::kSync, AiCancel},
        {"ai_organize_record_apply", CommandKind::kSync, nullptr},  // not built yet
        {"get_builtin_icon_categories", CommandKind::kSync, GetBuiltinIconCategories},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
