#include "ai/classic_stream.h"

#include "base/unicode.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;

std::string Failure(const json& value, std::string_view fixed) {
    auto text = AiSseErrorText(value);
    return text ? std::move(*text) : std::string(fixed);
}

void AppendStringAt(const json& value, std::initializer_list<std::string_view> path, std::string& answer) {
    const json* found = ValueAt(value, path);
    if (found && found->is_string()) answer += found->get_ref<const std::string&>();
}

std::optional<std::string> ResponsesEvent(const std::string& type, const json& value, std::string& answer) {
    if (type == "error" || type == "response.failed") return Failure(value, "Responses API 返回失败事件。");
    if (type == "response.output_text.delta") {
        AppendStringAt(value, {"delta"}, answer);
    } else if (type == "response.output_text.done") {
        if (answer.empty()) AppendStringAt(value, {"text"}, answer);
    } else if (type == "response.completed" && answer.empty()) {
        std::string text;
        if (const json* output = ValueAt(value, {"response", "output"}); output && output->is_array()) {
            for (const json& item : *output) {
                const json* content = ValueAt(item, {"content"});
                if (!content || !content->is_array()) continue;
                for (const json& part : *content) AppendStringAt(part, {"text"}, text);
            }
        }
        answer += text;
    }
    return std::nullopt;
}

std::optional<std::string> ChatEvent(const json& value, std::string& answer) {
    if (!value.is_object()) return std::nullopt;
    if (auto error = value.find("error"); error != value.end())
        return Failure(*error, "Chat Completions 返回失败事件。");
    auto choices = value.find("choices");
    if (choices == value.end() || !choices->is_array()) return std::nullopt;
    for (const json& choice : *choices) AppendStringAt(choice, {"delta", "content"}, answer);
    return std::nullopt;
}

std::optional<std::string> AnthropicEvent(const std::string& type, const json& value, std::string& answer) {
    if (type == "error") return Failure(value, "Anthropic Messages 返回失败事件。");
    if (type == "content_block_delta") AppendStringAt(value, {"delta", "text"}, answer);
    return std::nullopt;
}

std::optional<std::string> Frame(AiSseState& state, std::string_view bytes) {
    auto text = DecodeAiSseUtf8(bytes);
    if (!text) return std::move(text).error();
    if (auto failure = ParseSseEvents(*text, state.protocol, state.answer)) return failure;
    if (state.answer.size() > kMaxStreamedTextBytes) return AiStreamTooLongText();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> AiSseErrorText(const json& value) {
    return ProviderErrorMessage(value);
}

Result<std::string> DecodeAiSseUtf8(std::string_view bytes) {
    if (auto problem = Utf8Problem(bytes)) return Err("解析 AI SSE UTF-8 响应失败：" + *problem);
    return std::string(bytes);
}

std::optional<std::string> ParseSseEvents(std::string_view frame, LlmProtocol protocol, std::string& answer) {
    const SseFields fields = ReadSseFields(frame);
    if (!fields.data || IsDoneMarker(*fields.data)) return std::nullopt;
    FrameJson read = ReadFrameJson(*fields.data);
    if (!read.error.empty()) return "解析 AI SSE 事件失败：" + read.error;
    switch (protocol) {
        case LlmProtocol::kResponses:
            return ResponsesEvent(EventType(fields, read.value), read.value, answer);
        case LlmProtocol::kChatCompletions:
            return ChatEvent(read.value, answer);
        case LlmProtocol::kAnthropicMessages:
            break;
    }
    return AnthropicEvent(EventType(fields, read.value), read.value, answer);
}

std::optional<std::string> FeedAiSseBytes(AiSseState& state, std::string_view bytes) {
    state.buffer.Append(bytes);
    std::string frame;
    for (;;) {
        switch (state.buffer.Next(frame)) {
            case SseFrameCutter::Status::kFrame:
                if (auto failure = Frame(state, frame)) return failure;
                continue;
            case SseFrameCutter::Status::kTooLarge:
                return AiStreamReadFailureText(FrameTooLargeText());
            case SseFrameCutter::Status::kNeedMore:
                return std::nullopt;
        }
    }
}

Result<std::string> FinishAiSseStream(AiSseState& state) {
    if (state.buffer.HasRest()) {
        const std::string rest = state.buffer.TakeRest();
        if (auto failure = Frame(state, rest)) return Err(std::move(*failure));
    }
    if (unicode::TrimWhiteSpace(state.answer).empty()) return Err("AI 接口未返回有效内容。");
    return state.answer;
}

std::string AiStreamTooLongText() {
    return "AI 流式响应超过 " + std::to_string(kMaxStreamedTextBytes / (1024 * 1024)) + " MiB 上限，已停止读取。";
}

std::string AiStreamReadFailureText(std::string_view cause) {
    return "读取 AI 流式响应失败：" + std::string(cause);
}

}  // namespace pinnacove::ai
