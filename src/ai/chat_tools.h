#pragma once
// The chat agent's four tools. A model calls one by answering with a small JSON object; the
// tool runs inside the chat run and gives one result text (compact JSON, every object's
// members in ascending byte order), which the run hands back to the model. Tools never fail
// the run: a bad call gives {"error": ..., "ok": false}.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/agent_memory.h"
#include "ai/icon_categories.h"
#include "ai/policy.h"
#include "ai/progress_events.h"
#include "records/ai_records.h"

namespace pinnacove::ai {

// What every tool of one chat run reads; built once before the first round.
struct ChatToolContext {
    EventEmitter emit;
    MemoryStore* memory = nullptr;
    records::AiConfig config;
    std::string runId;  // "chat-<uuid>"
    std::vector<CategorizedIcon> icons;
    std::vector<records::IconCategoryEntry> knowledge;
};

struct ChatToolCall {
    std::string name;     // trimmed, never empty
    nlohmann::json args;  // null when the model gave none
};

// What the tools of one run fill in.
struct ChatRunSlots {
    std::optional<ValidatedGroups> draft;
    std::vector<records::AiWebsiteAddition> websiteAdditions;
};

inline constexpr std::size_t kListIconsLimit = 120;
inline constexpr std::size_t kWebsiteNameScalars = 64;
// The note of get_icon_categories (125 bytes).
extern const std::string_view kIconCategoriesNote;

std::string ChatToolError(std::string_view message);

// Runs the named tool (names compared byte for byte) and gives its result text.
std::string RunChatTool(const ChatToolContext& context, const ChatToolCall& call, ChatRunSlots& slots);

}  // namespace pinnacove::ai
