#pragma once
// What the assistant sends to a model provider, built without any I/O: the wire protocol a
// configuration speaks, the endpoint derived from the user's base URL, the agents' request
// bodies and the headers that carry the API key. Agent bodies are generic JSON values, so
// they are written with every object's members in ascending byte order of their names.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/http/http_types.h"
#include "records/ai_records.h"

namespace pinnacove::ai {

enum class LlmProtocol : std::uint8_t { kResponses, kChatCompletions, kAnthropicMessages };

// "responses", "chat-completions" or "anthropic-messages".
std::string_view ProtocolName(LlmProtocol protocol);
// Anthropic's provider always speaks its Messages API; an OpenAI-style one the configured
// protocol.
LlmProtocol ProtocolOf(const records::AiConfig& config);
// "openai" or "anthropic".
std::string_view ProviderName(records::AiProvider provider);

// The endpoint for an OpenAI-style protocol; `suffix` is "responses" or "chat/completions".
// A base that already names either endpoint gives the endpoint of `suffix`; no "v1" is added.
Result<std::string> ResolveOpenAiEndpoint(std::string_view baseUrl, std::string_view suffix);
// The Messages endpoint: "/v1/messages" is added unless the base already ends in it (or in "/v1").
Result<std::string> ResolveAnthropicEndpoint(std::string_view baseUrl);
// The endpoint of the configuration's protocol.
Result<std::string> ResolveEndpoint(const records::AiConfig& config);

using Messages = std::vector<records::AiChatMessageInput>;

nlohmann::json BuildResponsesBody(const records::AiConfig& config, const Messages& messages, bool strictJson);
nlohmann::json BuildChatCompletionsBody(const records::AiConfig& config, const Messages& messages, bool strictJson);
// Anthropic bodies never carry a temperature or an answer format.
nlohmann::json BuildAnthropicBody(const records::AiConfig& config, const Messages& messages);
// The body of the configuration's protocol.
nlohmann::json BuildAgentBody(const records::AiConfig& config, const Messages& messages, bool strictJson);

// The key headers of the protocol, with the API key trimmed. The content type travels with
// the body and is not among them.
framework::http::Headers KeyHeaders(const records::AiConfig& config);

}  // namespace pinnacove::ai
