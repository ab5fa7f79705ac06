#pragma once
// The one way the agents put a question to the configured model: one POST in the
// configuration's wire protocol, the streamed answer read as it arrives, progress reported
// as events, and the run's cancellation token watched from the send to the last byte. The
// call never retries. The API key travels only in its header: no event, log line or
// failure text carries it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai/llm_request.h"
#include "ai/progress_events.h"
#include "base/cancellation.h"
#include "base/result.h"
#include "framework/http/http_client.h"
#include "records/ai_records.h"

namespace pinnacove::ai {

// The text of a call that the user stopped.
inline constexpr std::string_view kStoppedText = "已停止生成。";

// Builds the HTTP client of one call; the curl client unless a test gives another.
using ClientFactory =
    std::function<Result<std::shared_ptr<framework::http::Client>>(framework::http::ClientOptions options)>;
ClientFactory CurlClientFactory();

struct LlmRequest {
    records::AiConfig config;
    Messages messages;
    std::optional<AgentEventSink> sink;
    std::shared_ptr<base::CancellationToken> cancel;  // may be null: nothing can stop the call
    bool strictJson = false;
};

struct LlmResponse {
    std::optional<AgentUsage> usage;
    std::string answer;   // as collected, not trimmed
    std::string adapter;  // "<provider>:<protocol>"
    std::uint64_t elapsedMs = 0;
};

// Fails when the trimmed API key, then the trimmed model, is empty.
Status ValidateAiConfig(const records::AiConfig& config);

// The first `count` Unicode scalar values of `text`.
std::string FirstScalars(std::string_view text, std::size_t count);

// How many bytes of an error body are enough for its excerpt of 300 scalar values (plus a
// character cut at the end, which then lies past the excerpt).
inline constexpr std::size_t kErrorExcerptScalars = 300;
inline constexpr std::size_t kErrorBodyBytes = kErrorExcerptScalars * 4 + 4;

framework::http::Task<Result<LlmResponse>> StreamLlmRequest(LlmRequest request, ClientFactory makeClient);

}  // namespace pinnacove::ai
