#include "ai/llm_request.h"

#include <cmath>

#include "base/unicode.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;

constexpr std::string_view kEmptyBase = "AI 接口地址（Base URL）不能为空。";
constexpr std::string_view kBadScheme = "AI 接口地址必须以 http:// 或 https:// 开头。";

// Steps shared by both endpoint rules: trimmed, trailing slashes gone, http(s) in lower case.
Result<std::string> CheckedBase(std::string_view baseUrl) {
    std::string_view text = unicode::TrimWhiteSpace(baseUrl);
    while (text.ends_with('/')) text.remove_suffix(1);
    if (text.empty()) return Err(std::string(kEmptyBase));
    if (!text.starts_with("http://") && !text.starts_with("https://")) return Err(std::string(kBadScheme));
    return std::string(text);
}

// Removes `word` from the end as often as it is there; true when it was there at all.
bool StripRepeated(std::string& text, std::string_view word) {
    if (text.size() < word.size() || !std::string_view(text).ends_with(word)) return false;
    while (std::string_view(text).ends_with(word)) text.resize(text.size() - word.size());
    return true;
}

std::string TrimmedModel(const records::AiConfig& config) {
    return std::string(unicode::TrimWhiteSpace(config.model));
}

std::string_view EffortText(records::AiReasoningEffort effort) {
    switch (effort) {
        case records::AiReasoningEffort::kLow:
            return "low";
        case records::AiReasoningEffort::kMedium:
            return "medium";
        case records::AiReasoningEffort::kHigh:
            return "high";
        case records::AiReasoningEffort::kNone:
            break;
    }
    return {};
}

// The f32 widened to f64; the writer prints the shortest text of that double
// (0.7f is 0.699999988079071). Not finite: null.
json TemperatureValue(float temperature) {
    const double wide = temperature;
    if (!std::isfinite(wide)) return nullptr;
    return wide;
}

json MessageArray(const Messages& messages) {
    json array = json::array();
    for (const auto& message : messages) array.push_back(records::ToJsonValue(message));
    return array;
}

// The answer shape the strict Responses request asks for.
json StrictFormat() {
    const json stringType = {{"type", "string"}};
    json group = {
        {"additionalProperties", false},
        {"properties",
         {{"folderName", stringType},
          {"folderSize", {{"enum", json::array({"1x1", "1x2", "2x1", "2x2"})}, {"type", "string"}}},
          {"iconKeys", {{"items", stringType}, {"type", "array"}}}}},
        {"required", json::array({"folderName", "iconKeys", "folderSize"})},
        {"type", "object"},
    };
    json schema = {
        {"additionalProperties", false},
        {"properties", {{"groups", {{"items", std::move(group)}, {"type", "array"}}}}},
        {"required", json::array({"groups"})},
        {"type", "object"},
    };
    return {
        {"name", "pinnacove_icon_groups"}, {"schema", std::move(schema)}, {"strict", true}, {"type", "json_schema"}};
}

std::uint64_t ThinkingBudget(records::AiReasoningEffort effort) {
    switch (effort) {
        case records::AiReasoningEffort::kLow:
            return 1024;
        case records::AiReasoningEffort::kMedium:
            return 4096;
        case records::AiReasoningEffort::kHigh:
            return 8192;
        case records::AiReasoningEffort::kNone:
            break;
    }
    return 0;
}

constexpr std::uint64_t kAnswerTokens = 4096;

}  // namespace

std::string_view ProtocolName(LlmProtocol protocol) {
    switch (protocol) {
        case LlmProtocol::kResponses:
            return "responses";
        case LlmProtocol::kChatCompletions:
            return "chat-completions";
        case LlmProtocol::kAnthropicMessages:
            return "anthropic-messages";
    }
    return "responses";
}

LlmProtocol ProtocolOf(const records::AiConfig& config) {
    if (config.provider == records::AiProvider::kAnthropic) return LlmProtocol::kAnthropicMessages;
    return config.compatibleProtocol == records::AiCompatibleProtocol::kChatCompletions ? LlmProtocol::kChatCompletions
                                                                                        : LlmProtocol::kResponses;
}

std::string_view ProviderName(records::AiProvider provider) {
    return provider == records::AiProvider::kAnthropic ? "anthropic" : "openai";
}

Result<std::string> ResolveOpenAiEndpoint(std::string_view baseUrl, std::string_view suffix) {
    auto base = CheckedBase(baseUrl);
    if (!base) return base;
    std::string text = std::move(*base);
    // The removed word follows a "/" that stays, so the suffix goes right after it.
    if (StripRepeated(text, "chat/completions") || StripRepeated(text, "responses")) return text + std::string(suffix);
    return text + "/" + std::string(suffix);
}

Result<std::string> ResolveAnthropicEndpoint(std::string_view baseUrl) {
    auto base = CheckedBase(baseUrl);
    if (!base) return base;
    std::string text = std::move(*base);
    if (std::string_view(text).ends_with("v1/messages")) return text;
    if (std::string_view(text).ends_with("/v1")) return text + "/messages";
    return text + "/v1/messages";
}

Result<std::string> ResolveEndpoint(const records::AiConfig& config) {
    switch (ProtocolOf(config)) {
        case LlmProtocol::kResponses:
            return ResolveOpenAiEndpoint(config.baseUrl, "responses");
        case LlmProtocol::kChatCompletions:
            return ResolveOpenAiEndpoint(config.baseUrl, "chat/completions");
        case LlmProtocol::kAnthropicMessages:
            break;
    }
    return ResolveAnthropicEndpoint(config.baseUrl);
}

json BuildResponsesBody(const records::AiConfig& config, const Messages& messages, bool strictJson) {
    json body = json::object();
    body["input"] = MessageArray(messages);
    body["model"] = TrimmedModel(config);
    if (config.reasoningEffort != records::AiReasoningEffort::kNone)
        body["reasoning"] = {{"effort", EffortText(config.reasoningEffort)}, {"summary", "detailed"}};
    body["stream"] = true;
    if (config.temperature) body["temperature"] = TemperatureValue(*config.temperature);
    if (strictJson) body["text"] = {{"format", StrictFormat()}};
    return body;
}

json BuildChatCompletionsBody(const records::AiConfig& config, const Messages& messages, bool strictJson) {
    json body = json::object();
    body["messages"] = MessageArray(messages);
    body["model"] = TrimmedModel(config);
    if (config.reasoningEffort != records::AiReasoningEffort::kNone)
        body["reasoning_effort"] = EffortText(config.reasoningEffort);
    if (strictJson) body["response_format"] = {{"type", "json_object"}};
    body["stream"] = true;
    body["stream_options"] = {{"include_usage", true}};
    if (config.temperature) body["temperature"] = TemperatureValue(*config.temperature);
    return body;
}

json BuildAnthropicBody(const records::AiConfig& config, const Messages& messages) {
    std::string system;
    bool hasSystem = false;
    json array = json::array();
    for (const auto& message : messages) {
        if (message.role == "system") {
            if (hasSystem) system += "\n\n";
            system += message.content;
            hasSystem = true;
        } else {
            array.push_back(records::ToJsonValue(message));
        }
    }
    const std::uint64_t budget = ThinkingBudget(config.reasoningEffort);
    json body = json::object();
    body["max_tokens"] = kAnswerTokens + budget;
    body["messages"] = std::move(array);
    body["model"] = TrimmedModel(config);
    body["stream"] = true;
    if (hasSystem) body["system"] = std::move(system);
    if (budget != 0) body["thinking"] = {{"budget_tokens", budget}, {"type", "enabled"}};
    return body;
}

json BuildAgentBody(const records::AiConfig& config, const Messages& messages, bool strictJson) {
    switch (ProtocolOf(config)) {
        case LlmProtocol::kResponses:
            return BuildResponsesBody(config, messages, strictJson);
        case LlmProtocol::kChatCompletions:
            return BuildChatCompletionsBody(config, messages, strictJson);
        case LlmProtocol::kAnthropicMessages:
            break;
    }
    return BuildAnthropicBody(config, messages);
}

framework::http::Headers KeyHeaders(const records::AiConfig& config) {
    const std::string key(unicode::TrimWhiteSpace(config.apiKey));
    if (ProtocolOf(config) == LlmProtocol::kAnthropicMessages)
        return {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}};
    return {{"Authorization", "Bearer " + key}};
}

}  // namespace pinnacove::ai
