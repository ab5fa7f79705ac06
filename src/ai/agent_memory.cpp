#include "ai/agent_memory.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "ai/progress_events.h"
#include "base/unicode.h"
#include "library/layout_db/layout_db.h"
#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::ai {
namespace {

using records::AgentMemory;
using records::AgentRunGroup;
using records::AgentRunRecord;
using records::AgentRunStatus;

constexpr std::string_view kNotFound = "未找到对应的 AI 整理记录。";
constexpr std::string_view kPreferenceHeader = "最近用户确认过的整理偏好（仅供参考，当前图标清单和用户提示优先）：";
constexpr std::size_t kSummaryRuns = 3;
constexpr std::size_t kSummaryGroups = 6;
constexpr std::size_t kSummaryNames = 6;

std::mutex& MemoryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string> NamesOf(const std::vector<std::string>& keys,
                                 const std::unordered_map<std::string, std::string>& names) {
    std::vector<std::string> out;
    for (const auto& key : keys) {
        if (auto it = names.find(key); it != names.end()) out.push_back(it->second);
    }
    return out;
}

std::string GroupText(const AgentRunGroup& group) {
    std::string text = group.folderName;
    if (group.folderSize) text += "(" + *group.folderSize + ")";
    std::string names;
    const std::size_t count = std::min(group.iconNames.size(), kSummaryNames);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) names += "、";
        names += group.iconNames[i];
    }
    if (!names.empty()) text += "：" + names;
    return text;
}

}  // namespace

Result<std::optional<std::string>> LayoutMemoryStore::Get() {
    return layout_db::GetLayoutPayload(m_app, records::kAgentMemoryKey);
}

Status LayoutMemoryStore::Set(std::string_view text) {
    return layout_db::SetLayoutPayload(m_app, records::kAgentMemoryKey, text);
}

std::int64_t NowSeconds() {
    return UnixSeconds(std::chrono::system_clock::now());
}

Result<AgentMemory> LoadAgentMemory(MemoryStore& store) {
    auto stored = store.Get();
    if (!stored) return std::move(stored).takeError();
    if (!*stored) return AgentMemory{};
    auto memory = records::ReadFromText<AgentMemory>(**stored);
    if (!memory) return AgentMemory{};  // one unreadable record empties the whole memory
    return memory;
}

Status SaveAgentMemory(MemoryStore& store, const AgentMemory& memory) {
    // The writer cannot fail: malformed UTF-8 in a name is replaced, so there is no
    // serialisation failure to report.
    return store.Set(records::ToCompactJson(memory));
}

void OrderAndCutRuns(std::vector<AgentRunRecord>& runs) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const AgentRunRecord& a, const AgentRunRecord& b) { return a.updatedAt < b.updatedAt; });
    if (runs.size() > kMaxMemoryRuns) runs.erase(runs.begin(), runs.end() - kMaxMemoryRuns);
}

Status RecordAgentRun(MemoryStore& store, const AgentRunDraft& draft, std::int64_t now) {
    std::lock_guard lock(MemoryMutex());
    auto memory = LoadAgentMemory(store);
    if (!memory) return std::move(memory).takeError();

    std::unordered_map<std::string, std::string> names;
    for (const auto& icon : draft.icons) names.insert_or_assign(icon.key, icon.name);
    std::erase_if(memory->runs, [&](const AgentRunRecord& run) { return run.runId == draft.runId; });

    AgentRunRecord record;
    record.runId = draft.runId;
    record.createdAt = now;
    record.updatedAt = now;
    record.status = AgentRunStatus::kDrafted;
    record.model = std::string(unicode::TrimWhiteSpace(draft.model));
    record.iconCount = draft.icons.size();
    if (draft.customPrompt) record.customPrompt = std::string(unicode::TrimWhiteSpace(*draft.customPrompt));
    for (const auto& group : draft.groups.groups) {
        AgentRunGroup out;
        out.folderName = group.folderName;
        out.folderSize = group.folderSize;
        out.iconKeys = group.iconKeys;
        out.iconNames = NamesOf(group.iconKeys, names);
        record.groups.push_back(std::move(out));
    }
    record.leftoverCount = draft.groups.leftover.size();
    memory->runs.push_back(std::move(record));
    OrderAndCutRuns(memory->runs);
    return SaveAgentMemory(store, *memory);
}

Status ApplyAgentRun(MemoryStore& store, const std::string& runId, const std::vector<records::AiGroup>& groups,
                     std::int64_t now) {
    std::lock_guard lock(MemoryMutex());
    auto memory = LoadAgentMemory(store);
    if (!memory) return std::move(memory).takeError();
    auto run = std::find_if(memory->runs.begin(), memory->runs.end(),
                            [&](const AgentRunRecord& record) { return record.runId == runId; });
    if (run == memory->runs.end()) return Err(std::string(kNotFound));

    // Keys and names line up only when a group has a name for every key (a recorded draft
    // always does); after an apply that stored unnamed keys the two arrays no longer pair
    // by position, and such a group gives no names rather than wrong ones.
    std::unordered_map<std::string, std::string> names;
    for (const auto& group : run->groups) {
        if (group.iconKeys.size() != group.iconNames.size()) continue;
        for (std::size_t i = 0; i < group.iconKeys.size(); ++i)
            names.insert_or_assign(group.iconKeys[i], group.iconNames[i]);
    }
    run->status = AgentRunStatus::kApplied;
    run->updatedAt = now;
    run->groups.clear();
    for (const auto& group : groups) {
        AgentRunGroup out;
        out.folderName = group.folderName;
        out.folderSize = group.folderSize;
        out.iconKeys = group.iconKeys;
        out.iconNames = NamesOf(group.iconKeys, names);
        run->groups.push_back(std::move(out));
    }
    OrderAndCutRuns(memory->runs);
    return SaveAgentMemory(store, *memory);
}

std::optional<std::string> SummarizeRecentPreferences(const AgentMemory& memory) {
    std::vector<std::string> lines;
    std::size_t counted = 0;
    for (auto run = memory.runs.rbegin(); run != memory.runs.rend() && counted < kSummaryRuns; ++run) {
        if (run->status != AgentRunStatus::kApplied) continue;
        ++counted;
        if (run->groups.empty()) continue;
        std::string line = "- ";
        const std::size_t count = std::min(run->groups.size(), kSummaryGroups);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) line += "；";
            line += GroupText(run->groups[i]);
        }
        lines.push_back(std::move(line));
    }
    if (lines.empty()) return std::nullopt;
    std::string text(kPreferenceHeader);
    for (const auto& line : lines) text += "\n" + line;
    return text;
}

}  // namespace pinnacove::ai
