#include "ai/progress_events.h"

#include <array>

#include "base/unicode.h"
#include "records/json_writer.h"

namespace pinnacove::ai {
namespace {

constexpr std::array<std::string_view, 16> kPhaseTexts = {
    "started",    "context", "reasoning", "reasoningToken", "request",  "model", "token",  "toolCall",
    "toolResult", "usage",   "draft",     "saved",          "fallback", "error", "failed", "done",
};

constexpr std::size_t kToolDetailLimit = 4000;

void Emit(const AgentEventSink* sink, AgentEventPhase phase, std::string message,
          const std::function<void(AgentProgressEvent&)>& fill) {
    if (!sink) return;
    auto event = NewAgentEvent(sink->runId, phase, std::move(message));
    fill(event);
    EmitEvent(sink->emit, event);
}

}  // namespace

std::string_view PhaseText(AgentEventPhase phase) {
    return kPhaseTexts[static_cast<std::size_t>(phase)];
}

std::int64_t UnixSeconds(std::chrono::system_clock::time_point when) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

AgentProgressEvent NewAgentEvent(std::string runId, AgentEventPhase phase, std::string message,
                                 std::chrono::system_clock::time_point now) {
    AgentProgressEvent event;
    event.runId = std::move(runId);
    event.phase = phase;
    event.message = std::move(message);
    event.at = UnixSeconds(now);
    return event;
}

std::string ToJson(const AgentProgressEvent& event) {
    records::JsonWriter writer;
    writer.BeginObject();
    writer.Key("runId");
    writer.String(event.runId);
    writer.Key("phase");
    writer.String(PhaseText(event.phase));
    writer.Key("message");
    writer.String(event.message);
    const auto optional = [&](std::string_view key, const std::optional<std::string>& value) {
        if (!value) return;
        writer.Key(key);
        writer.String(*value);
    };
    optional("detail", event.detail);
    optional("token", event.token);
    optional("toolName", event.toolName);
    if (event.usage) {
        writer.Key("usage");
        writer.BeginObject();
        writer.Key("inputTokens");
        writer.Unsigned(event.usage->inputTokens);
        writer.Key("outputTokens");
        writer.Unsigned(event.usage->outputTokens);
        writer.Key("cachedTokens");
        writer.Unsigned(event.usage->cachedTokens);
        writer.Key("totalTokens");
        writer.Unsigned(event.usage->totalTokens);
        writer.EndObject();
    }
    writer.Key("at");
    writer.Signed(event.at);
    writer.EndObject();
    return std::move(writer).Take();
}

void EmitEvent(const EventEmitter& emit, const AgentProgressEvent& event) {
    if (!emit) return;
    try {
        emit(ToJson(event));
    } catch (...) {
        // An event nobody could receive changes nothing about the run.
    }
}

void EmitOutputFragment(const AgentEventSink* sink, std::string_view fragment) {
    Emit(sink, AgentEventPhase::kToken, "模型输出片段。", [&](auto& e) { e.token = std::string(fragment); });
}

void EmitReasoningFragment(const AgentEventSink* sink, std::string_view fragment) {
    if (fragment.empty()) return;
    Emit(sink, AgentEventPhase::kReasoningToken, "模型正在推理。", [&](auto& e) { e.token = std::string(fragment); });
}

void EmitRequestStarted(const AgentEventSink* sink, LlmProtocol protocol, bool strictJson, std::string_view endpoint) {
    if (!sink) return;
    std::string detail = sink->stageLabel + "；api=" + std::string(ProtocolName(protocol)) +
                         "；stream=true；strict_json=" + (strictJson ? "true" : "false") +
                         "；timeout=" + std::to_string(kModelConnectTimeoutSeconds) +
                         "s；endpoint=" + std::string(endpoint);
    Emit(sink, AgentEventPhase::kRequest, "正在发起模型请求。", [&](auto& e) { e.detail = std::move(detail); });
}

void EmitResponseReturned(const AgentEventSink* sink, LlmProtocol protocol, std::uint64_t latencyMs, long status) {
    if (!sink) return;
    std::string detail = sink->stageLabel + "；api=" + std::string(ProtocolName(protocol)) +
                         "；latency=" + std::to_string(latencyMs) + "ms；status=" + std::to_string(status);
    Emit(sink, AgentEventPhase::kModel, "模型响应已返回。", [&](auto& e) { e.detail = std::move(detail); });
}

void EmitRequestFailed(const AgentEventSink* sink, std::chrono::steady_clock::time_point started,
                       std::string_view failure) {
    if (!sink) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::string detail =
        sink->stageLabel + "；elapsed=" + std::to_string(elapsed < 0 ? 0 : elapsed) + "ms；" + std::string(failure);
    Emit(sink, AgentEventPhase::kError, "模型请求失败。", [&](auto& e) { e.detail = std::move(detail); });
}

std::string CutToolDetail(std::string_view detail) {
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < detail.size() && count < kToolDetailLimit) {
        (void)unicode::DecodeUtf8(detail, pos);
        ++count;
    }
    if (pos >= detail.size()) return std::string(detail);
    return std::string(detail.substr(0, pos)) + "…";
}

void EmitToolEvent(const EventEmitter& emit, const std::string& runId, AgentEventPhase phase,
                   const std::string& toolName, const std::string& message, std::string_view detail) {
    auto event = NewAgentEvent(runId, phase, message);
    event.toolName = toolName;
    event.detail = CutToolDetail(detail);
    EmitEvent(emit, event);
}

}  // namespace pinnacove::ai
