#include "ai/llm_stream.h"

#include <limits>

#include "records/json_reader.h"
#include "records/usage_records.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;

std::string Named(std::string_view head, LlmProtocol protocol, std::string_view tail) {
    return std::string(head) + std::string(ProtocolName(protocol)) + std::string(tail);
}

AgentUsage ToAgentUsage(const records::TokenCounts& counts) {
    return {counts.input, counts.output, counts.cached, counts.total};
}

std::optional<std::string> Failure(const json& value, std::string_view fixed) {
    auto text = SseErrorText(value);
    return text ? std::move(*text) : std::string(fixed);
}

// Counts a fragment against the bound; false (and the state too long) when it would pass it.
bool TakesStreamed(std::string_view fragment, LlmStreamState& state) {
    if (state.tooLong) return false;
    if (fragment.size() > kMaxStreamedTextBytes - state.streamedBytes) {
        state.tooLong = true;
        return false;
    }
    state.streamedBytes += fragment.size();
    return true;
}

void Reasoning(std::string_view fragment, const AgentEventSink* sink, LlmStreamState& state) {
    if (!fragment.empty() && TakesStreamed(fragment, state)) EmitReasoningFragment(sink, fragment);
}

const std::string* StringAt(const json& value, std::initializer_list<std::string_view> path) {
    const json* found = ValueAt(value, path);
    return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> ResponsesEvent(const std::string& type, const json& value, const AgentEventSink* sink,
                                          LlmStreamState& state) {
    if (type == "response.output_text.delta") {
        if (const auto* delta = StringAt(value, {"delta"})) AppendOutputDelta(*delta, sink, state);
    } else if (type == "response.output_text.done") {
        if (const auto* text = StringAt(value, {"text"}); text && state.answer.empty()) state.answer = *text;
    } else if (type == "response.completed") {
        if (state.answer.empty()) {
            if (auto text = ResponsesOutputText(value)) state.answer = std::move(*text);
        }
        const json* usage = ValueAt(value, {"response", "usage"});
        if (!usage) usage = ValueAt(value, {"usage"});
        state.usage.reset();
        if (usage) {
            if (auto read = records::ReadFromValue<records::ResponsesUsage>(*usage))
                state.usage = ToAgentUsage(records::CountTokens(*read));
        }
    } else if (type == "response.reasoning_text.delta" || type == "response.reasoning_summary_text.delta") {
        if (const auto* delta = StringAt(value, {"delta"})) Reasoning(*delta, sink, state);
    } else if (type == "response.reasoning_summary_part.added") {
        if (state.summaryParts == 0) {
            state.summaryParts = 1;
        } else {
            Reasoning("\n\n", sink, state);
            ++state.summaryParts;
        }
    } else if (type == "response.failed" || type == "error") {
        return Failure(value, "Responses API 返回失败事件。");
    }
    return std::nullopt;
}

std::optional<std::string> ChatEvent(const json& value, const AgentEventSink* sink, LlmStreamState& state) {
    if (!value.is_object()) return std::nullopt;
    if (auto error = value.find("error"); error != value.end())
        return Failure(*error, "Chat Completions 返回错误事件。");
    // A null usage (most chunks carry one) never reads; it is not worth a reader.
    if (auto usage = value.find("usage"); usage != value.end() && !usage->is_null()) {
        if (auto read = records::ReadFromValue<records::ChatUsage>(*usage))
            state.usage = ToAgentUsage(records::CountTokens(*read));
    }
    auto choices = value.find("choices");
    if (choices == value.end() || !choices->is_array()) return std::nullopt;
    for (const json& choice : *choices) {
        const json* delta = ValueAt(choice, {"delta"});
        if (!delta || !delta->is_object()) continue;
        if (const auto* content = StringAt(*delta, {"content"})) AppendOutputDelta(*content, sink, state);
        const json* reasoning = ValueAt(*delta, {"reasoning_content"});
        if (!reasoning) reasoning = ValueAt(*delta, {"reasoning"});
        if (reasoning && reasoning->is_string()) Reasoning(reasoning->get_ref<const std::string&>(), sink, state);
    }
    return std::nullopt;
}

std::optional<std::string> AnthropicEvent(const std::string& type, const json& value, const AgentEventSink* sink,
                                          LlmStreamState& state) {
    if (type == "content_block_delta") {
        if (const auto* text = StringAt(value, {"delta", "text"})) AppendOutputDelta(*text, sink, state);
        if (const auto* kind = StringAt(value, {"delta", "type"}); kind && *kind == "thinking_delta") {
            if (const auto* thinking = StringAt(value, {"delta", "thinking"})) Reasoning(*thinking, sink, state);
        }
    } else if (type == "error") {
        return Failure(value, "Anthropic Messages 返回失败事件。");
    }
    return std::nullopt;
}

}  // namespace

void AppendOutputDelta(std::string_view fragment, const AgentEventSink* sink, LlmStreamState& state) {
    if (fragment.empty() || !TakesStreamed(fragment, state)) return;
    state.answer.append(fragment);
    EmitOutputFragment(sink, fragment);
}

std::optional<std::string> SseErrorText(const json& value) {
    return ProviderErrorMessage(value);
}

std::optional<std::string> ResponsesOutputText(const json& event) {
    const json* output = ValueAt(event, {"response", "output"});
    if (!output || !output->is_array()) return std::nullopt;
    std::string text;
    for (const json& item : *output) {
        const json* content = ValueAt(item, {"content"});
        if (!content || !content->is_array()) continue;
        for (const json& part : *content) {
            if (const auto* piece = StringAt(part, {"text"})) text += *piece;
        }
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> ParseLlmSseEvent(std::string_view frame, LlmProtocol protocol, const AgentEventSink* sink,
                                            LlmStreamState& state) {
    const SseFields fields = ReadSseFields(frame);
    if (!fields.data || IsDoneMarker(*fields.data)) return std::nullopt;
    FrameJson read = ReadFrameJson(*fields.data);
    if (!read.error.empty()) return Named("解析 ", protocol, " SSE 事件失败：" + read.error);
    std::optional<std::string> failure;
    switch (protocol) {
        case LlmProtocol::kResponses:
            failure = ResponsesEvent(EventType(fields, read.value), read.value, sink, state);
            break;
        case LlmProtocol::kChatCompletions:
            failure = ChatEvent(read.value, sink, state);
            break;
        case LlmProtocol::kAnthropicMessages:
            failure = AnthropicEvent(EventType(fields, read.value), read.value, sink, state);
            break;
    }
    if (!failure && state.tooLong) return StreamTooLongText(protocol);
    return failure;
}

std::string StreamTooLongText(LlmProtocol protocol) {
    return Named("", protocol,
                 " 流式响应超过 " + std::to_string(kMaxStreamedTextBytes / (1024 * 1024)) + " MiB 上限，已停止读取。");
}

std::string StreamReadFailureText(LlmProtocol protocol, std::string_view cause) {
    return Named("读取 ", protocol, " 流式响应失败：" + std::string(cause));
}

std::optional<std::string> LlmStreamReader::Frame(std::string_view bytes) {
    if (auto problem = Utf8Problem(bytes)) return Fail(Named("解析 ", m_protocol, " SSE UTF-8 响应失败：" + *problem));
    if (auto failure = ParseLlmSseEvent(bytes, m_protocol, m_sink, m_state)) return Fail(std::move(*failure));
    return std::nullopt;
}

std::optional<std::string> LlmStreamReader::Feed(std::string_view chunk) {
    if (m_failed) return std::nullopt;
    m_cutter.Append(chunk);
    for (;;) {
        switch (m_cutter.Next(m_frame)) {
            case SseFrameCutter::Status::kFrame:
                if (auto failure = Frame(m_frame)) return failure;
                continue;
            case SseFrameCutter::Status::kTooLarge:
                return ReadFailed(FrameTooLargeText());
            case SseFrameCutter::Status::kNeedMore:
                return std::nullopt;
        }
    }
}

std::optional<std::string> LlmStreamReader::Finish() {
    if (m_failed || !m_cutter.HasRest()) return std::nullopt;
    const std::string rest = m_cutter.TakeRest();
    return Frame(rest);
}

std::string LlmStreamReader::ReadFailed(std::string_view cause) {
    return Fail(StreamReadFailureText(m_protocol, cause));
}

std::string LlmStreamReader::Fail(std::string text) {
    m_failed = true;
    EmitRequestFailed(m_sink, m_started, text);
    return text;
}

}  // namespace pinnacove::ai
