#pragma once
// The one-shot classification's own reading of a model's event stream. It shares the frame
// cutter with the agents' reader but nothing else: it emits no events, reads no reasoning
// and no usage, and its failure texts say "AI" where the agents' reader names the protocol.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ai/llm_request.h"
#include "ai/sse_frames.h"
#include "base/result.h"

namespace pinnacove::ai {

struct AiSseState {
    explicit AiSseState(LlmProtocol protocol) : protocol(protocol) {}
    SseFrameCutter buffer;
    std::string answer;
    LlmProtocol protocol;
};

std::optional<std::string> AiSseErrorText(const nlohmann::json& value);

// The frame's text, or "解析 AI SSE UTF-8 响应失败：<cause>".
Result<std::string> DecodeAiSseUtf8(std::string_view bytes);

// One frame: appends to `answer`, or gives the failure text.
std::optional<std::string> ParseSseEvents(std::string_view frame, LlmProtocol protocol, std::string& answer);

// Takes one received chunk; the first failure text is returned.
std::optional<std::string> FeedAiSseBytes(AiSseState& state, std::string_view bytes);

// The body ended: parses what is left as a last frame, then gives the answer (untrimmed),
// or "AI 接口未返回有效内容。" when it is blank.
Result<std::string> FinishAiSseStream(AiSseState& state);

// "AI 流式响应超过 16 MiB 上限，已停止读取。": the answer passed kMaxStreamedTextBytes.
std::string AiStreamTooLongText();

// "读取 AI 流式响应失败：<cause>".
std::string AiStreamReadFailureText(std::string_view cause);

}  // namespace pinnacove::ai
