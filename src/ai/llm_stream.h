#pragma once
// The agents' reading of a model's event stream: each frame becomes one event, interpreted
// by the protocol spoken, so that the answer grows delta by delta, fragments reach the page
// as progress events, token usage is collected, and a failure inside the stream ends the
// reading with a text that names the protocol. Pure: the bytes come from the caller.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ai/llm_request.h"
#include "ai/progress_events.h"
#include "ai/sse_frames.h"

namespace pinnacove::ai {

struct LlmStreamState {
    std::string answer;
    std::optional<AgentUsage> usage;
    std::uint64_t summaryParts = 0;
    std::uint64_t streamedBytes = 0;  // answer and reasoning fragments so far
    bool tooLong = false;             // a fragment would have passed kMaxStreamedTextBytes
};

// Appends a non-empty fragment to the answer and reports it as a "token" event; a fragment
// that would take the streamed text past kMaxStreamedTextBytes is neither, and marks the
// state too long.
void AppendOutputDelta(std::string_view fragment, const AgentEventSink* sink, LlmStreamState& state);

// "<protocol> 流式响应超过 16 MiB 上限，已停止读取。"
std::string StreamTooLongText(LlmProtocol protocol);

// The provider's message in an error event, when it has one (a string).
std::optional<std::string> SseErrorText(const nlohmann::json& value);

// The output texts of a completed Responses event joined; none when empty.
std::optional<std::string> ResponsesOutputText(const nlohmann::json& event);

// One frame's text; a failure text ends the reading (also once the state is too long).
std::optional<std::string> ParseLlmSseEvent(std::string_view frame, LlmProtocol protocol, const AgentEventSink* sink,
                                            LlmStreamState& state);

// Cuts the body into frames as it arrives and parses each. The first failure (a chunk that
// could not be read, a frame that is not UTF-8 or not JSON, an error event) emits exactly one
// "error" event and is returned; after it the reader takes nothing more.
class LlmStreamReader {
public:
    LlmStreamReader(LlmProtocol protocol, const AgentEventSink* sink, std::chrono::steady_clock::time_point started,
                    LlmStreamState& state)
        : m_protocol(protocol), m_sink(sink), m_started(started), m_state(state) {}

    std::optional<std::string> Feed(std::string_view chunk);
    // The body ended: what is left is the last frame.
    std::optional<std::string> Finish();
    // A chunk could not be read; `cause` is the HTTP client's description.
    std::string ReadFailed(std::string_view cause);

    bool Failed() const { return m_failed; }

private:
    std::optional<std::string> Frame(std::string_view bytes);
    std::string Fail(std::string text);

    LlmProtocol m_protocol;
    const AgentEventSink* m_sink;
    std::chrono::steady_clock::time_point m_started;
    LlmStreamState& m_state;
    SseFrameCutter m_cutter;
    std::string m_frame;
    bool m_failed = false;
};

// The two texts of the reading that name the protocol, exposed for callers and tests.
std::string StreamReadFailureText(LlmProtocol protocol, std::string_view cause);

}  // namespace pinnacove::ai
