#include "commands/ai.h"

#include "ai/classify.h"
#include "ai/icon_categories.h"
#include "ai/run_registry.h"
#include "commands/command_args.h"
#include "framework/runtime.h"
#include "records/json_writer.h"

namespace pinnacove::commands {
namespace {

framework::Task<void> AnswerClassification(framework::Responder responder, records::AiConfig config,
                                           std::vector<records::AiIconInput> icons) {
    auto result = co_await ai::ClassifyIcons(std::move(config), std::move(icons), ai::CurlClientFactory());
    if (!result) {
        responder.Reject(result.error());
        co_return;
    }
    responder.Resolve(records::ToCompactJson(*result));
}

}  // namespace

void AiCancel(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder) {
    auto& registry = app.State<ai::AiRunRegistry>();
    auto requestId = records::ReadTextArg(ArgsOf(request), "requestId");
    if (!requestId) return responder.Reject(requestId.error());
    registry.Cancel(*requestId);
    responder.Resolve("null");
}

void AiClassifyIcons(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder) {
    const auto args = ArgsOf(request);
    auto config = records::ReadArg<records::AiConfig>(args, "config");
    if (!config) return responder.Reject(config.error());
    auto icons = records::ReadArg<std::vector<records::AiIconInput>>(args, "icons");
    if (!icons) return responder.Reject(icons.error());
    framework::Spawn(app.Runtime(), AnswerClassification(std::move(responder), std::move(*config), std::move(*icons)));
}

void GetBuiltinIconCategories(const framework::AppHandle&, framework::InvokeRequest&, framework::Responder& responder) {
    responder.Resolve(records::ToCompactJson(ai::BuiltinIconCategories()));
}

CommandTable AiCommands() {
    static constexpr CommandEntry kCommands[] = {
        {"ai_chat", CommandKind::kAsync, nullptr},                  // not built yet
        {"ai_organize_icons_agent", CommandKind::kAsync, nullptr},  // not built yet
        {"ai_classify_icons", CommandKind::kAsync, AiClassifyIcons},
        {"ai_cancel", CommandKind::kSync, AiCancel},
        {"ai_organize_record_apply", CommandKind::kSync, nullptr},  // not built yet
        {"get_builtin_icon_categories", CommandKind::kSync, GetBuiltinIconCategories},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
