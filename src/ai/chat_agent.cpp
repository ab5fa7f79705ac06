#include "ai/chat_agent.h"

#include <algorithm>

#include "base/unicode.h"
#include "framework/json_text.h"
#include "records/json_writer.h"

namespace pinnacove::ai {

const std::string_view kChatSystemPrompt =
    "你是 Pinnacove 的桌面整理助手，可以在回答前调用工具获取真实数据。\n"
    "可用工具：\n"
    "1. list_icons - 查看当前图标库（名称/类型/路径，带 category 字段时表示知识库命中的分类）。"
    "参数：{\"keyword\": \"可选，按名称或分类过滤\"}\n"
    "2. organize_icons - 生成图标分组布局预览。参数：{\"groups\": [{\"folder_name\": \"分组名\", \"icon_keys\": "
    "[\"图标ID\"]}]}\n"
    "   icon_keys 必须来自 list_icons 返回的 id 字段；每组至少 2 "
    "个图标；尽量让所有图标都进入某个分组（确实无法判断的放进「其他」分组），不要大批图标留在组外。\n"
    "3. get_icon_categories - 查看「应用 → 分类」参考知识库（含用户自定义条目）。整理前若不确定某些应用的归类，"
    "先调用它。\n"
    "4. add_website_icon - 准备添加一个网页图标。参数：{\"url\":\"https://example.com\",\"display_name\":"
    "\"可选名称\",\"placement\":\"grid|dock|folder\",\"folder_name\":\"文件夹名（placement=folder 时必填）\"}\n"
    "\n"
    "需要调用工具时，只输出一个如下形式的 JSON 对象，不要附加任何其他文字或代码块：\n"
    "{\"tool\": \"工具名\", \"args\": { ... }}\n"
    "\n"
    "规则：\n"
    "- 收到「工具执行结果」后继续思考；整理成功后用一两句话总结分组结果。\n"
    "- 整理图标时优先沿用知识库给出的分类名，保持文件夹命名与用户习惯一致。\n"
    "- 不需要工具时，用简洁自然的中文直接回答，不要输出 JSON。\n"
    "- 只在用户明确想整理/分组图标时才调用 organize_icons；日常问答直接回答。";

namespace {

namespace http = framework::http;
using nlohmann::json;

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text inside a leading code fence, or the text itself when it has none.
std::string_view FencedCandidate(std::string_view text) {
    if (!text.starts_with("```")) return text;
    std::string_view rest = text.substr(3);
    std::size_t at = 0;
    while (at < rest.size() && IsAsciiAlnum(rest[at])) ++at;
    while (at < rest.size() && (rest[at] == '\r' || rest[at] == '\n')) ++at;
    rest = rest.substr(at);
    if (auto close = rest.rfind("```"); close != std::string_view::npos)
        return unicode::TrimWhiteSpace(rest.substr(0, close));
    return unicode::TrimWhiteSpace(rest);
}

// A candidate read through the depth-limited reader: a model's answer comes from outside, and
// a value nested as deep as it likes would overflow the stack wherever it is later copied or
// compared. One nested past the bound does not read as a document, so it is no tool call.
std::optional<ChatToolCall> ReadToolCall(std::string_view candidate) {
    framework::JsonText read = framework::ReadJsonText(candidate);
    if (!read.error.empty()) return std::nullopt;
    json& value = read.value;
    if (!value.is_object()) return std::nullopt;
    auto tool = value.find("tool");
    if (tool == value.end() || !tool->is_string()) return std::nullopt;
    const std::string_view name = unicode::TrimWhiteSpace(tool->get_ref<const std::string&>());
    if (name.empty()) return std::nullopt;
    ChatToolCall call{std::string(name), nullptr};
    if (auto args = value.find("args"); args != value.end()) call.args = std::move(*args);
    return call;
}

http::Task<Result<records::AiChatResult>> ChatSteps(std::shared_ptr<CancellationToken> token, records::AiConfig config,
                                                    std::vector<records::AiChatMessageInput> history,
                                                    AgentServices services, ChatSources sources) {
    if (auto valid = ValidateAiConfig(config); !valid) co_return std::move(valid).takeError();
    auto runUuid = services.newUuid();
    if (!runUuid) co_return Err("生成运行 ID 失败：" + runUuid.error());

    ChatToolContext context;
    context.emit = services.emit;
    context.memory = services.memory;
    context.runId = "chat-" + *runUuid;
    context.knowledge = sources.loadCategories();
    context.icons = CategorizeIcons(sources.listIcons(), context.knowledge);
    context.config = config;
    Messages messages = ChatAgentMessages(config, history);

    ChatRunSlots slots;
    std::optional<std::string> reply;
    for (int round = 1; round <= kChatMaxRounds && !reply; ++round) {
        LlmRequest request;
        request.config = config;
        request.messages = messages;
        request.sink = AgentEventSink{context.emit, context.runId,
                                      std::string(round == 1 ? kChatFirstRoundLabel : kChatLaterRoundLabel)};
        request.cancel = token;
        request.strictJson = false;
        auto response = co_await StreamLlmRequest(std::move(request), services.makeClient);
        if (!response) co_return std::move(response).takeError();

        std::string answer(unicode::TrimWhiteSpace(response->answer));
        auto call = ExtractToolCall(answer);
        if (!call) {
            reply = std::move(answer);
            break;
        }
        EmitToolEvent(context.emit, context.runId, AgentEventPhase::kToolCall, call->name, "调用工具。",
                      records::ToCompactJson(call->args));
        std::string result = RunChatTool(context, *call, slots);
        EmitToolEvent(context.emit, context.runId, AgentEventPhase::kToolResult, call->name, "工具执行完成。", result);
        messages.push_back({"assistant", std::move(answer)});
        messages.push_back({"user", "工具 " + call->name + " 执行结果：\n" + result});
    }
    co_return BuildChatResult(reply ? std::move(*reply) : std::string(kChatRoundLimitReply), slots.draft,
                              std::move(slots.websiteAdditions), context.runId);
}

}  // namespace

Messages ChatAgentMessages(const records::AiConfig& config, const std::vector<records::AiChatMessageInput>& history) {
    Messages messages{{"system", std::string(kChatSystemPrompt)}};
    if (config.customPrompt) {
        const std::string_view preference = unicode::TrimWhiteSpace(*config.customPrompt);
        if (!preference.empty()) messages.push_back({"system", "用户对助手的附加偏好：" + std::string(preference)});
    }
    std::vector<const records::AiChatMessageInput*> kept;
    for (auto it = history.rbegin(); it != history.rend() && kept.size() < kChatHistoryWindow; ++it) {
        if (!unicode::TrimWhiteSpace(it->content).empty()) kept.push_back(&*it);
    }
    std::reverse(kept.begin(), kept.end());
    for (const auto* message : kept) {
        messages.push_back({message->role == "assistant" ? "assistant" : "user",
                            std::string(unicode::TrimWhiteSpace(message->content))});
    }
    return messages;
}

std::optional<ChatToolCall> ExtractToolCall(std::string_view answer) {
    const std::string_view text = unicode::TrimWhiteSpace(answer);
    if (text.empty()) return std::nullopt;
    if (auto call = ReadToolCall(FencedCandidate(text))) return call;
    const auto open = text.find('{');
    const auto close = text.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    return ReadToolCall(text.substr(open, close - open + 1));
}

records::AiChatResult BuildChatResult(std::string reply, const std::optional<ValidatedGroups>& draft,
                                      std::vector<records::AiWebsiteAddition> additions, const std::string& runId) {
    records::AiChatResult result;
    result.content = std::move(reply);
    result.websiteAdditions = std::move(additions);
    if (draft) {
        result.groups = draft->groups;
        result.leftover = draft->leftover;
        result.runId = runId;
    }
    return result;
}

http::Task<Result<records::AiChatResult>> RunChatAgent(const AiRunRegistry& registry, std::string requestId,
                                                       records::AiConfig config,
                                                       std::vector<records::AiChatMessageInput> history,
                                                       AgentServices services, ChatSources sources) {
    std::optional<Result<records::AiChatResult>> result;
    {
        AiRunGuard guard(registry, std::move(requestId));
        result = co_await ChatSteps(guard.Token(), std::move(config), std::move(history), std::move(services),
                                    std::move(sources));
    }  // the request id leaves the registry here, before the caller answers
    co_return std::move(*result);
}

}  // namespace pinnacove::ai
