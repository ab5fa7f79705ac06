#include "commands/ai.h"

#include <cstdio>

#include "ai/agent_memory.h"
#include "ai/app_events.h"
#include "ai/chat_agent.h"
#include "ai/classify.h"
#include "ai/icon_agent.h"
#include "ai/icon_categories.h"
#include "ai/run_registry.h"
#include "commands/answer.h"
#include "commands/command_args.h"
#include "framework/runtime.h"
#include "library/icons/file_layer.h"
#include "library/icons/icon_library.h"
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

ai::AgentServices Services(const framework::AppHandle& app, ai::MemoryStore& memory) {
    return {ai::AppEventEmitter(app), &memory, ai::CurlClientFactory(), [] { return icons::NewUuidV4(); }};
}

// The icon library's listing as get_icons gives it; a library that cannot be reached lists
// nothing.
std::vector<records::IconListItem> ListLibraryIcons(const framework::AppHandle& app) {
    auto context = icons::MakeLibraryContext(app, icons::SystemIconPlatform(), icons::SystemFileLayer());
    if (!context) {
        std::fprintf(stderr, "Failed to load icon snapshots: %s\n", context.error().c_str());
        return {};
    }
    return icons::GetIcons(*context, 32);
}

framework::Task<void> AnswerIconAgent(framework::Responder responder, framework::AppHandle app, std::string requestId,
                                      records::AiConfig config, std::vector<records::AiIconInput> icons) {
    ai::LayoutMemoryStore memory(app);
    auto services = Services(app, memory);
    auto result = co_await ai::RunIconAgent(app.State<ai::AiRunRegistry>(), std::move(requestId), std::move(config),
                                            std::move(icons), std::move(services));
    if (!result) {
        responder.Reject(result.error());
        co_return;
    }
    responder.Resolve(records::ToCompactJson(*result));
}

framework::Task<void> AnswerChat(framework::Responder responder, framework::AppHandle app, std::string requestId,
                                 records::AiConfig config, std::vector<records::AiChatMessageInput> messages) {
    ai::LayoutMemoryStore memory(app);
    auto services = Services(app, memory);
    ai::ChatSources sources{[app] { return ai::LoadIconCategories(app); }, [app] { return ListLibraryIcons(app); }};
    auto result = co_await ai::RunChatAgent(app.State<ai::AiRunRegistry>(), std::move(requestId), std::move(config),
                                            std::move(messages), std::move(services), std::move(sources));
    if (!result) {
        responder.Reject(result.error());
        co_return;
    }
    responder.Resolve(records::ToCompactJson(*result));
}

}  // namespace

void AiChat(const framework::AppHandle& app, framework::InvokeRequest& request, framework::Responder& responder) {
    const auto args = ArgsOf(request);
    auto requestId = records::ReadTextArg(args, "requestId");
    if (!requestId) return responder.Reject(requestId.error());
    auto config = records::ReadArg<records::AiConfig>(args, "config");
    if (!config) return responder.Reject(config.error());
    auto messages = records::ReadArg<std::vector<records::AiChatMessageInput>>(args, "messages");
    if (!messages) return responder.Reject(messages.error());
    framework::Spawn(app.Runtime(), AnswerChat(std::move(responder), app, std::move(*requestId), std::move(*config),
                                               std::move(*messages)));
}

void AiOrganizeIconsAgent(const framework::AppHandle& app, framework::InvokeRequest& request,
                          framework::Responder& responder) {
    const auto args = ArgsOf(request);
    auto requestId = records::ReadTextArg(args, "requestId");
    if (!requestId) return responder.Reject(requestId.error());
    auto config = records::ReadArg<records::AiConfig>(args, "config");
    if (!config) return responder.Reject(config.error());
    auto icons = records::ReadArg<std::vector<records::AiIconInput>>(args, "icons");
    if (!icons) return responder.Reject(icons.error());
    framework::Spawn(app.Runtime(), AnswerIconAgent(std::move(responder), app, std::move(*requestId),
                                                    std::move(*config), std::move(*icons)));
}

void AiOrganizeRecordApply(const framework::AppHandle& app, framework::InvokeRequest& request,
                           framework::Responder& responder) {
    const auto args = ArgsOf(request);
    auto runId = records::ReadTextArg(args, "runId");
    if (!runId) return responder.Reject(runId.error());
    auto groups = records::ReadArg<std::vector<records::AiGroup>>(args, "groups");
    if (!groups) return responder.Reject(groups.error());
    ai::LayoutMemoryStore memory(app);
    Answer(responder, ai::ApplyAgentRun(memory, *runId, *groups));
}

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
        {"ai_chat", CommandKind::kAsync, AiChat},
        {"ai_organize_icons_agent", CommandKind::kAsync, AiOrganizeIconsAgent},
        {"ai_classify_icons", CommandKind::kAsync, AiClassifyIcons},
        {"ai_cancel", CommandKind::kSync, AiCancel},
        {"ai_organize_record_apply", CommandKind::kSync, AiOrganizeRecordApply},
        {"get_builtin_icon_categories", CommandKind::kSync, GetBuiltinIconCategories},
    };
    return kCommands;
}

}  // namespace pinnacove::commands
