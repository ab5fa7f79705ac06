#pragma once
// One-shot icon classification: the classic organising prompt and the icon list go to the
// configured model in one streamed request, and the answer comes back as validated groups.
// No registry, no cancellation, no events, no retry; the whole exchange has a time limit.
#include <chrono>
#include <vector>

#include "ai/stream_call.h"
#include "records/ai_records.h"
#include "records/provider_requests.h"

namespace pinnacove::ai {

// From connecting until the last byte of the answer.
inline constexpr std::chrono::milliseconds kClassifyTotalLimit = std::chrono::seconds(45);

// The request records of the one-shot call, in field order.
records::ResponsesRequest BuildClassicResponsesRequest(const records::AiConfig& config,
                                                       std::vector<records::LlmMessage> messages);
records::ChatCompletionsRequest BuildClassicChatRequest(const records::AiConfig& config,
                                                        std::vector<records::LlmMessage> messages, bool jsonObject);
records::AnthropicMessagesRequest BuildClassicAnthropicRequest(const records::AiConfig& config,
                                                               std::vector<records::LlmMessage> messages);

// The two messages: the organising prompt, then "图标清单：\n" and the icon list as JSON.
std::vector<records::LlmMessage> ClassifyMessages(const records::AiConfig& config,
                                                  const std::vector<records::AiIconInput>& icons);

// The compact body of the configuration's protocol.
std::string ClassicRequestBody(const records::AiConfig& config, std::vector<records::LlmMessage> messages);

// `totalLimit` is the fixed limit above; tests shorten it.
framework::http::Task<Result<records::AiClassifyResult>> ClassifyIcons(
    records::AiConfig config, std::vector<records::AiIconInput> icons, ClientFactory makeClient,
    std::chrono::milliseconds totalLimit = kClassifyTotalLimit);

}  // namespace pinnacove::ai
