#include "ai/agent_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "main/dispatcher.h"
#include "records/json_reader.h"
#include "records/json_writer.h"
#include "support/dispatch_call.h"
#include "support/test_app.h"

namespace pinnacove::ai {
namespace {

using nlohmann::json;
using records::AgentMemory;
using records::AgentRunGroup;
using records::AgentRunRecord;
using records::AgentRunStatus;
using records::AiGroup;

class FakeStore final : public MemoryStore {
public:
    Result<std::optional<std::string>> Get() override {
        ++reads;
        if (failRead) return Err("read failed");
        return stored;
    }
    Status Set(std::string_view text) override {
        ++writes;
        if (failWrite) return Err("write failed");
        stored = std::string(text);
        return {};
    }
    AgentMemory Memory() const {
        auto memory = records::ReadFromText<AgentMemory>(stored.value_or("{}"));
        EXPECT_TRUE(memory) << memory.error();
        return memory ? *memory : AgentMemory{};
    }

    std::optional<std::string> stored;
    bool failRead = false;
    bool failWrite = false;
    int reads = 0;
    int writes = 0;
};

AgentRunDraft Draft(std::string runId, ValidatedGroups groups = {}) {
    AgentRunDraft draft;
    draft.runId = std::move(runId);
    draft.model = " gpt \u3000";
    draft.groups = std::move(groups);
    draft.icons = {{"a", "Alpha", "", ""}, {"b", "Beta", "", ""}, {"c", "Gamma", "", ""}, {"a", "Alpha 2", "", ""}};
    return draft;
}

std::vector<std::string> RunIds(const AgentMemory& memory) {
    std::vector<std::string> ids;
    for (const auto& run : memory.runs) ids.push_back(run.runId);
    return ids;
}

TEST(AgentMemory, RecordingStoresOneDraftWithNamesAndCounts) {
    FakeStore store;
    auto draft = Draft("r1", {{{"开发", {"a", "x", "b"}, "2x1"}}, {"c"}});
    draft.customPrompt = "  keep games apart ";
    ASSERT_TRUE(RecordAgentRun(store, draft, 100));
    EXPECT_EQ(*store.stored,
              R"({"runs":[{"runId":"r1","createdAt":100,"updatedAt":100,"status":"drafted","model":"gpt",)"
              R"("iconCount":4,"customPrompt":"keep games apart","groups":[{"folderName":"开发","folderSize":"2x1",)"
              R"("iconKeys":["a","x","b"],"iconNames":["Alpha 2","Beta"]}],"leftoverCount":1}]})");

    // The same run id again replaces the record, whatever its status.
    ASSERT_TRUE(ApplyAgentRun(store, "r1", {}, 150));
    ASSERT_TRUE(RecordAgentRun(store, Draft("r1"), 200));
    const auto memory = store.Memory();
    ASSERT_EQ(memory.runs.size(), 1u);
    EXPECT_EQ(memory.runs[0].status, AgentRunStatus::kDrafted);
    EXPECT_EQ(memory.runs[0].createdAt, 200);
    EXPECT_EQ(memory.runs[0].customPrompt, "");
}

TEST(AgentMemory, KeepsTheTwentyNewestRunsOldestFirst) {
    FakeStore store;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(RecordAgentRun(store, Draft("r" + std::to_string(i)), 1000 + i));
    // Apply the oldest: it becomes the newest and survives the 21st record.
    ASSERT_TRUE(ApplyAgentRun(store, "r0", {}, 2000));
    ASSERT_TRUE(RecordAgentRun(store, Draft("r20"), 2001));
    const auto ids = RunIds(store.Memory());
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids.front(), "r2");
    EXPECT_EQ(ids[18], "r0");
    EXPECT_EQ(ids.back(), "r20");
}

TEST(AgentMemory, OrderingIsStableAndCutsTheFront) {
    std::vector<AgentRunRecord> runs;
    for (int i = 0; i < 22; ++i) {
        AgentRunRecord run;
        run.runId = std::to_string(i);
        run.updatedAt = i < 11 ? 5 : -1;  // signed times; equal times keep their order
        runs.push_back(run);
    }
    OrderAndCutRuns(runs);
    ASSERT_EQ(runs.size(), 20u);
    EXPECT_EQ(runs.front().runId, "13");  // the first two of the equal -1 block fall out
    EXPECT_EQ(runs[8].runId, "21");
    EXPECT_EQ(runs[9].runId, "0");
    EXPECT_EQ(runs.back().runId, "10");
}

TEST(AgentMemory, ApplyStoresTheUsersGroupsAndKeepsTheDraftsCounts) {
    FakeStore store;
    ASSERT_TRUE(RecordAgentRun(store, Draft("r1", {{{"A", {"a", "b"}, {}}}, {"c"}}), 100));
    ASSERT_TRUE(RecordAgentRun(store, Draft("r2"), 110));
    const std::vector<AiGroup> applied = {{" 办公 ", {"b", "zz", "a"}, "9x9"}, {"", {}, {}}};
    ASSERT_TRUE(ApplyAgentRun(store, "r1", applied, 120));
    auto memory = store.Memory();
    ASSERT_EQ(RunIds(memory), (std::vector<std::string>{"r2", "r1"}));
    const AgentRunRecord& run = memory.runs.back();
    EXPECT_EQ(run.status, AgentRunStatus::kApplied);
    EXPECT_EQ(run.createdAt, 100);
    EXPECT_EQ(run.updatedAt, 120);
    EXPECT_EQ(run.leftoverCount, 1u);
    EXPECT_EQ(run.iconCount, 4u);
    ASSERT_EQ(run.groups.size(), 2u);
    // Stored as given, unknown keys without names.
    EXPECT_EQ(run.groups[0], (AgentRunGroup{" 办公 ", "9x9", {"b", "zz", "a"}, {"Beta", "Alpha 2"}}));
    EXPECT_EQ(run.groups[1], (AgentRunGroup{"", std::nullopt, {}, {}}));

    // Applying again: the group whose keys and names no longer line up gives no names, rather
    // than "Alpha 2" for "zz".
    ASSERT_TRUE(ApplyAgentRun(store, "r1", {{"B", {"zz", "a"}, {}}}, 130));
    EXPECT_EQ(store.Memory().runs.back().groups[0].iconNames, std::vector<std::string>{});
}

TEST(AgentMemory, FailuresAndUnreadableValues) {
    FakeStore store;
    EXPECT_EQ(ApplyAgentRun(store, "r1", {}).error(), "未找到对应的 AI 整理记录。");
    EXPECT_EQ(store.writes, 0);

    store.failRead = true;
    EXPECT_EQ(RecordAgentRun(store, Draft("r1")).error(), "read failed");
    EXPECT_EQ(LoadAgentMemory(store).error(), "read failed");
    EXPECT_EQ(store.writes, 0);
    store.failRead = false;

    store.failWrite = true;
    EXPECT_EQ(RecordAgentRun(store, Draft("r1")).error(), "write failed");
    store.failWrite = false;

    // One record with an unknown status makes the whole value unreadable: it reads as empty.
    const std::string good = R"({"runId":"ok","createdAt":1,"updatedAt":1,"status":"applied","model":"m",)"
                             R"("iconCount":0,"leftoverCount":0})";
    const std::string bad = R"({"runId":"bad","createdAt":1,"updatedAt":2,"status":"done","model":"m",)"
                            R"("iconCount":0,"leftoverCount":0})";
    for (const std::string& stored : std::vector<std::string>{
             "not json", "[]", R"({"runs":[)" + good + "," + bad + "]}", R"({"runs":[],"runs":[]})"}) {
        store.stored = stored;
        auto memory = LoadAgentMemory(store);
        ASSERT_TRUE(memory) << stored;
        EXPECT_TRUE(memory->runs.empty()) << stored;
    }
    EXPECT_EQ(ApplyAgentRun(store, "ok", {}).error(), "未找到对应的 AI 整理记录。");
    ASSERT_TRUE(RecordAgentRun(store, Draft("r9"), 5));
    EXPECT_EQ(RunIds(store.Memory()), std::vector<std::string>{"r9"});

    // Missing optional members read with their defaults.
    store.stored = R"({"runs":[)" + good + "]}";
    auto memory = LoadAgentMemory(store);
    ASSERT_TRUE(memory);
    ASSERT_EQ(memory->runs.size(), 1u);
    EXPECT_TRUE(memory->runs[0].groups.empty());
    store.stored = std::nullopt;
    EXPECT_TRUE(LoadAgentMemory(store)->runs.empty());
}

AgentRunRecord Applied(std::vector<AgentRunGroup> groups, AgentRunStatus status = AgentRunStatus::kApplied) {
    AgentRunRecord run;
    run.status = status;
    run.groups = std::move(groups);
    return run;
}

TEST(AgentMemory, PreferenceSummary) {
    const std::string header = "最近用户确认过的整理偏好（仅供参考，当前图标清单和用户提示优先）：";
    const AgentRunGroup dev{"开发工具", "2x1", {}, {"VS Code", "Git"}};
    const AgentRunGroup noSize{"开发工具", std::nullopt, {}, {"VS Code", "Git"}};
    const AgentRunGroup noNames{"开发工具", "2x1", {"k"}, {}};
    const AgentRunGroup seven{"G", std::nullopt, {}, {"1", "2", "3", "4", "5", "6", "7"}};
    const auto drafted = Applied({dev}, AgentRunStatus::kDrafted);

    struct Case {
        const char* what;
        std::vector<AgentRunRecord> runs;  // oldest first
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt},
        {"only drafts", {drafted, drafted}, std::nullopt},
        {"applied runs without groups", {Applied({}), Applied({})}, std::nullopt},
        {"size, names, no names",
         {Applied({dev, noSize, noNames})},
         header + "\n- 开发工具(2x1)：VS Code、Git；开发工具：VS Code、Git；开发工具(2x1)"},
        {"six names and six groups at most",
         {Applied({seven, seven, seven, seven, seven, seven, seven, seven})},
         header + "\n- " +
             [] {
                 std::string line;
                 for (int i = 0; i < 6; ++i) line += std::string(i ? "；" : "") + "G：1、2、3、4、5、6";
                 return line;
             }()},
        {"drafts after an applied run do not hide it",
         {Applied({noSize}), drafted, drafted, drafted},
         header + "\n- 开发工具：VS Code、Git"},
        {"newest first, three applied runs counted, an empty one included",
         {Applied({{"1", {}, {}, {}}}), Applied({{"2", {}, {}, {}}}), Applied({}), Applied({{"4", {}, {}, {}}})},
         header + "\n- 4\n- 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SummarizeRecentPreferences(AgentMemory{c.runs}), c.expected) << c.what;
    }
}

// Applies from the main thread's dispatcher while drafts are recorded from other threads: the
// one lock around each read-change-write keeps every run.
TEST(AgentMemory, ConcurrentRecordsAndAppliesLoseNothing) {
    testing::TestApp app;
    LayoutMemoryStore store(app.handle());
    ASSERT_TRUE(RecordAgentRun(store, Draft("seed"), 1));
    constexpr int kThreads = 4;
    constexpr int kRunsPerThread = 4;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            LayoutMemoryStore own(app.handle());
            for (int i = 0; i < kRunsPerThread; ++i) {
                EXPECT_TRUE(RecordAgentRun(own, Draft("t" + std::to_string(t) + "-" + std::to_string(i))));
            }
        });
    }
    int applies = 0;
    for (int i = 0; i < 6; ++i) {
        auto answer =
            testing::DispatchAndWait(app.handle(), "ai_organize_record_apply",
                                     {{"runId", "seed"}, {"groups", json::array()}}, std::chrono::seconds(30));
        EXPECT_TRUE(answer.ok) << answer.json;
        applies += answer.ok ? 1 : 0;
    }
    for (auto& writer : writers) writer.join();
    auto memory = LoadAgentMemory(store);
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->runs.size(), 1u + kThreads * kRunsPerThread);
    EXPECT_EQ(applies, 6);
    auto seed = std::find_if(memory->runs.begin(), memory->runs.end(), [](const auto& r) { return r.runId == "seed"; });
    ASSERT_NE(seed, memory->runs.end());
    EXPECT_EQ(seed->status, AgentRunStatus::kApplied);
}

TEST(AgentMemory, ApplyCommandReadsItsArgumentsAndReportsAMissingRun) {
    testing::TestApp app;
    auto missing = testing::DispatchAndWait(app.handle(), "ai_organize_record_apply",
                                            {{"runId", "nope"}, {"groups", json::array()}}, std::chrono::seconds(10));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(json::parse(missing.json), "未找到对应的 AI 整理记录。");
    auto noGroups =
        testing::DispatchAndWait(app.handle(), "ai_organize_record_apply", {{"runId", "x"}}, std::chrono::seconds(10));
    EXPECT_FALSE(noGroups.ok);
    EXPECT_NE(noGroups.json.find("groups"), std::string::npos) << noGroups.json;
}

}  // namespace
}  // namespace pinnacove::ai
