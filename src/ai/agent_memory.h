#pragma once
// The assistant's memory of its organising runs, one JSON value in the layout store: drafts
// recorded by the agents, marked applied by the page, at most the 20 most recently updated
// runs, oldest first. The newest applied runs become a short preference text for the
// organising agent's prompt.
//
// Every read-change-write of the value holds one process-wide lock: the page applies runs on
// the main thread while agents record drafts from worker threads, and two overlapping writes
// of the whole value would otherwise lose one of the changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/policy.h"
#include "base/result.h"
#include "framework/app.h"
#include "records/ai_records.h"
#include "records/memory_records.h"

namespace pinnacove::ai {

// Where the memory value is kept: the layout store, or a fake in tests.
class MemoryStore {
public:
    virtual ~MemoryStore() = default;
    virtual Result<std::optional<std::string>> Get() = 0;
    virtual Status Set(std::string_view text) = 0;
};

// The key "pinnacove.ai.agent.memory.v1" of the application's layout store, opened afresh
// for every read and write.
class LayoutMemoryStore final : public MemoryStore {
public:
    explicit LayoutMemoryStore(framework::AppHandle app) : m_app(std::move(app)) {}
    Result<std::optional<std::string>> Get() override;
    Status Set(std::string_view text) override;

private:
    framework::AppHandle m_app;
};

inline constexpr std::size_t kMaxMemoryRuns = 20;

// A failing store fails; a missing or unreadable value is an empty memory.
Result<records::AgentMemory> LoadAgentMemory(MemoryStore& store);
Status SaveAgentMemory(MemoryStore& store, const records::AgentMemory& memory);

struct AgentRunDraft {
    std::string runId;
    std::string model;
    std::optional<std::string> customPrompt;
    ValidatedGroups groups;
    std::vector<records::AiIconInput> icons;  // every icon the run was offered
};

// Whole seconds since the Unix epoch now; 0 before it.
std::int64_t NowSeconds();

// Stores the draft as a drafted run, replacing any record of the same run id.
Status RecordAgentRun(MemoryStore& store, const AgentRunDraft& draft, std::int64_t now = NowSeconds());

// Marks the run applied with the user's groups, stored as given.
Status ApplyAgentRun(MemoryStore& store, const std::string& runId, const std::vector<records::AiGroup>& groups,
                     std::int64_t now = NowSeconds());

// Sorts stably by updatedAt and keeps the 20 newest.
void OrderAndCutRuns(std::vector<records::AgentRunRecord>& runs);

// The groups of the (at most 3) newest applied runs as a short text, or none.
std::optional<std::string> SummarizeRecentPreferences(const records::AgentMemory& memory);

}  // namespace pinnacove::ai
