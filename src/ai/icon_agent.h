#pragma once
// The icon-organising agent: one run asks the configured model for a grouping of the icons
// the page sent (strict JSON first, once more leniently when that call fails), validates the
// answer, records it as a draft in the assistant's memory and answers it for preview. Every
// step is reported as a progress event under the run's id; `ai_cancel` stops the model calls
// through the run's registration, which is released before the run answers.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/agent_memory.h"
#include "ai/progress_events.h"
#include "ai/run_registry.h"
#include "ai/stream_call.h"
#include "records/ai_records.h"

namespace pinnacove::ai {

// Two line feeds, then who the model is in this run (203 bytes).
extern const std::string_view kIconAgentRoleText;
// The fixed start of the user message, before the icon list (82 bytes).
extern const std::string_view kIconAgentUserHead;

inline constexpr std::string_view kStrictAttemptLabel = "严格 JSON 流式请求";
inline constexpr std::string_view kLenientAttemptLabel = "宽松 JSON 流式请求";

// What a run reaches outside itself.
struct AgentServices {
    EventEmitter emit;
    MemoryStore* memory = nullptr;  // outlives the run
    ClientFactory makeClient;
    // A random UUID in lower-case hyphenated form.
    std::function<Result<std::string>()> newUuid;
};

// The API key, the model and the base URL (as a Responses endpoint), in that order.
Status CheckIconAgentConfig(const records::AiConfig& config);

// The system and user messages of a run.
Messages BuildIconAgentMessages(const records::AiConfig& config, const std::vector<records::AiIconInput>& icons,
                                const std::optional<std::string>& preferences);

framework::http::Task<Result<records::AiOrganizeResult>> RunIconAgent(const AiRunRegistry& registry,
                                                                      std::string requestId, records::AiConfig config,
                                                                      std::vector<records::AiIconInput> icons,
                                                                      AgentServices services);

}  // namespace pinnacove::ai
