#include "ai/icon_agent.h"

#include <optional>

#include "ai/policy.h"
#include "base/unicode.h"
#include "records/json_writer.h"

namespace pinnacove::ai {

const std::string_view kIconAgentRoleText =
    "\n\n你现在是 Pinnacove 的 IconOrganizerAgent。请把输出视为“整理草稿”，用户会在应用前预览并可修改。"
    "优先保持分组稳定、命名简短，并尊重历史确认偏好。";

const std::string_view kIconAgentUserHead = "请基于当前图标清单生成整理草稿。仅返回 JSON。\n图标清单：\n";

namespace {

namespace http = framework::http;
using Phase = AgentEventPhase;

constexpr std::string_view kValidateTool = "validate_icon_groups";

// The run's identity for its events and model calls.
struct RunContext {
    EventEmitter emit;
    std::string runId;
    std::shared_ptr<CancellationToken> cancel;

    void Emit(Phase phase, std::string message, std::optional<std::string> detail = std::nullopt,
              std::optional<std::string> toolName = std::nullopt) const {
        auto event = NewAgentEvent(runId, phase, std::move(message));
        event.detail = std::move(detail);
        event.toolName = std::move(toolName);
        EmitEvent(emit, event);
    }
    AgentEventSink Sink(std::string_view label) const { return {emit, runId, std::string(label)}; }
};

http::Task<Result<LlmResponse>> Attempt(const RunContext& run, const records::AiConfig& config,
                                        const Messages& messages, std::string_view label, bool strict,
                                        const ClientFactory& makeClient) {
    LlmRequest request;
    request.config = config;
    request.messages = messages;
    request.sink = run.Sink(label);
    request.cancel = run.cancel;
    request.strictJson = strict;
    co_return co_await StreamLlmRequest(std::move(request), makeClient);
}

http::Task<Result<records::AiOrganizeResult>> IconAgentSteps(std::shared_ptr<CancellationToken> token,
                                                             records::AiConfig config,
                                                             std::vector<records::AiIconInput> icons,
                                                             AgentServices services) {
    auto runUuid = services.newUuid();
    if (!runUuid) co_return Err("生成运行 ID 失败：" + runUuid.error());
    RunContext run{services.emit, "icon-agent-" + *runUuid, std::move(token)};
    run.Emit(Phase::kStarted, "AI Agent 已开始整理图标。");

    if (auto valid = CheckIconAgentConfig(config); !valid) {
        run.Emit(Phase::kFailed, "AI 配置校验失败。", valid.error());
        co_return std::move(valid).takeError();
    }
    if (icons.empty()) {
        run.Emit(Phase::kDone, "没有可整理的图标。");
        co_return records::AiOrganizeResult{run.runId, {}, {}};
    }

    auto memory = LoadAgentMemory(*services.memory);
    if (!memory) {
        run.Emit(Phase::kFailed, "读取 AI 上下文失败。", memory.error());
        co_return std::move(memory).takeError();
    }
    const std::optional<std::string> preferences = SummarizeRecentPreferences(*memory);
    run.Emit(Phase::kContext, "已读取历史整理偏好。", preferences ? *preferences : std::string("没有可用的历史偏好。"));
    run.Emit(Phase::kModel, "已选择模型适配器。",
             "adapter=" + std::string(ProviderName(config.provider)) +
                 " model=" + std::string(unicode::TrimWhiteSpace(config.model)));

    // The icon list is written by our own writer, which cannot fail, so the request always builds.
    const Messages messages = BuildIconAgentMessages(config, icons, preferences);
    run.Emit(Phase::kReasoning, "正在规划整理策略。");
    run.Emit(Phase::kModel, "正在请求模型生成整理草稿。");

    auto answer = co_await Attempt(run, config, messages, kStrictAttemptLabel, true, services.makeClient);
    if (!answer) {
        // Only a failed call is retried; an answer that arrives unreadable fails below.
        std::string strictError = std::move(answer).error();
        run.Emit(Phase::kFallback, "严格 JSON 流式请求失败，正在使用宽松 JSON 流式请求重试。", strictError);
        answer = co_await Attempt(run, config, messages, kLenientAttemptLabel, false, services.makeClient);
        if (!answer) {
            std::string combined =
                "严格 JSON 流式请求失败：" + strictError + "；宽松 JSON 流式请求失败：" + answer.error();
            run.Emit(Phase::kFailed, "AI Agent 请求失败。", combined);
            co_return Err(std::move(combined));
        }
    }
    run.Emit(Phase::kModel, "模型响应已返回。",
             "adapter=" + answer->adapter + " latency=" + std::to_string(answer->elapsedMs) + "ms");
    if (answer->usage) {
        auto event = NewAgentEvent(run.runId, Phase::kUsage, "模型用量已返回。");
        event.usage = answer->usage;
        EmitEvent(run.emit, event);
    }

    run.Emit(Phase::kToolCall, "正在校验模型返回的分组。",
             std::string(kValidateTool) + "：校验模型返回的图标分组，过滤非法 key、重复项和单图标分组。",
             std::string(kValidateTool));
    auto payload = ParseModelGroups(answer->answer);
    if (!payload) {
        run.Emit(Phase::kFailed, "AI 返回格式无法解析。", payload.error());
        co_return std::move(payload).takeError();
    }
    ValidatedGroups validated = ValidateAiGroups(std::move(payload->groups), icons);
    run.Emit(Phase::kToolResult, "分组校验完成。", std::string("已校验 AI 分组结果。"), std::string(kValidateTool));
    run.Emit(Phase::kDraft, "整理草稿已生成。", std::to_string(validated.groups.size()) + " 个分组可预览。");

    AgentRunDraft draft{run.runId, config.model, config.customPrompt, validated, icons};
    if (auto saved = RecordAgentRun(*services.memory, draft); saved) {
        run.Emit(Phase::kSaved, "整理草稿已保存到本地上下文。");
    } else {
        run.Emit(Phase::kError, "整理草稿保存失败，但本次结果仍可预览。", saved.error());
    }
    run.Emit(Phase::kDone, "AI Agent 已完成整理草稿。");
    co_return records::AiOrganizeResult{run.runId, std::move(validated.groups), std::move(validated.leftover)};
}

}  // namespace

Status CheckIconAgentConfig(const records::AiConfig& config) {
    if (auto valid = ValidateAiConfig(config); !valid) return valid;
    if (auto endpoint = ResolveOpenAiEndpoint(config.baseUrl, "responses"); !endpoint)
        return std::move(endpoint).takeError();
    return {};
}

Messages BuildIconAgentMessages(const records::AiConfig& config, const std::vector<records::AiIconInput>& icons,
                                const std::optional<std::string>& preferences) {
    std::string system = OrganizeSystemPrompt(config.customPrompt);
    system += kIconAgentRoleText;
    if (preferences) system += "\n\n" + *preferences;
    std::string user(kIconAgentUserHead);
    user += records::ToCompactJson(icons);
    return {{"system", std::move(system)}, {"user", std::move(user)}};
}

http::Task<Result<records::AiOrganizeResult>> RunIconAgent(const AiRunRegistry& registry, std::string requestId,
                                                           records::AiConfig config,
                                                           std::vector<records::AiIconInput> icons,
                                                           AgentServices services) {
    std::optional<Result<records::AiOrganizeResult>> result;
    {
        AiRunGuard guard(registry, std::move(requestId));
        result = co_await IconAgentSteps(guard.Token(), std::move(config), std::move(icons), std::move(services));
    }  // the request id leaves the registry here, before the caller answers
    co_return std::move(*result);
}

}  // namespace pinnacove::ai
