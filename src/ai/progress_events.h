#pragma once
// The assistant's progress events ("ai-organize:agent-event"): the record, its JSON form, and
// the emitters with fixed texts that a model call uses. Events are one-way: emitting never
// fails for the caller, and a run behaves the same whether anyone listens or not.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/llm_request.h"

namespace pinnacove::ai {

inline constexpr std::string_view kAgentEventName = "ai-organize:agent-event";

enum class AgentEventPhase : std::uint8_t {
    kStarted,
    kContext,
    kReasoning,
    kReasoningToken,
    kRequest,
    kModel,
    kToken,
    kToolCall,
    kToolResult,
    kUsage,
    kDraft,
    kSaved,
    kFallback,
    kError,
    kFailed,
    kDone,
};

std::string_view PhaseText(AgentEventPhase phase);

struct AgentUsage {
    std::uint64_t inputTokens = 0;
    std::uint64_t outputTokens = 0;
    std::uint64_t cachedTokens = 0;
    std::uint64_t totalTokens = 0;
    bool operator==(const AgentUsage&) const = default;
};

struct AgentProgressEvent {
    std::string runId;
    AgentEventPhase phase = AgentEventPhase::kStarted;
    std::string message;
    std::optional<std::string> detail;
    std::optional<std::string> token;
    std::optional<std::string> toolName;
    std::optional<AgentUsage> usage;
    std::int64_t at = 0;
};

// Whole seconds since the Unix epoch; 0 for a time before it.
std::int64_t UnixSeconds(std::chrono::system_clock::time_point when);

AgentProgressEvent NewAgentEvent(std::string runId, AgentEventPhase phase, std::string message,
                                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Compact, members in record order; unset members left out.
std::string ToJson(const AgentProgressEvent& event);

// Receives each event's JSON payload. Whatever it throws is dropped.
using EventEmitter = std::function<void(const std::string& payloadJson)>;

// Writes and hands over one event; never fails for the caller.
void EmitEvent(const EventEmitter& emit, const AgentProgressEvent& event);

// What a model call reports through: where to emit, whose run it is and which request this
// is (the stage label begins every detail the model-call emitters write).
struct AgentEventSink {
    EventEmitter emit;
    std::string runId;
    std::string stageLabel;
};

// The connection limit of the streaming call, also written into its request event.
inline constexpr int kModelConnectTimeoutSeconds = 45;

// The model call's five emitters; each does nothing without a sink.
void EmitOutputFragment(const AgentEventSink* sink, std::string_view fragment);
void EmitReasoningFragment(const AgentEventSink* sink, std::string_view fragment);  // not for an empty fragment
void EmitRequestStarted(const AgentEventSink* sink, LlmProtocol protocol, bool strictJson, std::string_view endpoint);
void EmitResponseReturned(const AgentEventSink* sink, LlmProtocol protocol, std::uint64_t latencyMs, long status);
void EmitRequestFailed(const AgentEventSink* sink, std::chrono::steady_clock::time_point started,
                       std::string_view failure);

// The chat agent's tool events: the tool name always, the detail cut to 4,000 characters
// (Unicode scalar values) plus "…" when longer.
void EmitToolEvent(const EventEmitter& emit, const std::string& runId, AgentEventPhase phase,
                   const std::string& toolName, const std::string& message, std::string_view detail);
// The first 4,000 scalar values of `detail`, followed by "…" when it was longer.
std::string CutToolDetail(std::string_view detail);

}  // namespace pinnacove::ai
