// The assistant's memory of organising runs, as stored in the layout store.
#include "records/memory_records.h"

#include <gtest/gtest.h>

#include <limits>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using testing::TextError;

// One run with the required fields before "leftoverCount", then `fields`.
std::string MemoryWithRun(const std::string& fields, const std::string& status = R"("drafted")") {
    // Both arguments are pasted in as raw JSON. `status` must be a complete value, quotes
    // included, and `fields` must be empty or begin with a comma. Without `leftoverCount` in
    // `fields` the run does not read.
    return R"({"runs":[{"runId":"r1","createdAt":-5,"updatedAt":10,"status":)" + status +
           R"(,"model":"m","iconCount":3)" + fields + "}]}";
}

TEST(AgentMemoryText, EmptyForms) {
    // `runs` has a default in both forms, so neither empty text lacks anything. Writing still puts
    // the key out.
    EXPECT_EQ(testing::MustReadText<AgentMemory>("{}"), AgentMemory{});
    EXPECT_EQ(testing::MustReadText<AgentMemory>("[]"), AgentMemory{});
    EXPECT_EQ(ToCompactJson(AgentMemory{}), R"({"runs":[]})");
}

TEST(AgentMemoryText, RunDefaultsAreWrittenBack) {
    const AgentMemory memory =
        testing::MustReadText<AgentMemory>(MemoryWithRun(R"(,"leftoverCount":1,"extra":{"a":[1]})"));
    ASSERT_EQ(memory.runs.size(), 1u);
    const AgentRunRecord& run = memory.runs[0];
    // `customPrompt` and `groups` were not in the text and take their defaults, while the unknown
    // `extra` is dropped with everything inside it.
    EXPECT_EQ(run, (AgentRunRecord{"r1", -5, 10, AgentRunStatus::kDrafted, "m", 3, "", {}, 1}));
    // Reading and writing once adds the defaulted keys to a text that lacked them, and puts
    // `leftoverCount` last whatever its place in the input.
    EXPECT_EQ(ToCompactJson(memory),
              R"({"runs":[{"runId":"r1","createdAt":-5,"updatedAt":10,"status":"drafted","model":"m","iconCount":3,)"
              R"("customPrompt":"","groups":[],"leftoverCount":1}]})");
}

TEST(AgentMemoryText, GroupsAndStatuses) {
    // The groups come as an object without `iconNames`, a full array, and an array that ends after
    // the folder name. The status is a map with one key and a null value, which reads like the
    // plain text "applied".
    const AgentMemory memory = testing::MustReadText<AgentMemory>(
        MemoryWithRun(R"(,"groups":[{"folderName":"工具","folderSize":null,"iconKeys":["a"]},)"
                      R"(["游戏","2x2",["b","c"],["B"]],["空"]],"leftoverCount":0)",
                      R"({"applied":null})"));
    ASSERT_EQ(memory.runs.size(), 1u);
    EXPECT_EQ(memory.runs[0].status, AgentRunStatus::kApplied);
    const std::vector<AgentRunGroup> groups{
        {"工具", std::nullopt, {"a"}, {}}, {"游戏", "2x2", {"b", "c"}, {"B"}}, {"空", std::nullopt, {}, {}}};
    EXPECT_EQ(memory.runs[0].groups, groups);
    const std::string text = ToCompactJson(memory);
    // An absent folder size is left out instead of being written as null, but an empty name list
    // is written as [].
    EXPECT_NE(text.find(R"("groups":[{"folderName":"工具","iconKeys":["a"],"iconNames":[]},)"
                        R"({"folderName":"游戏","folderSize":"2x2","iconKeys":["b","c"],"iconNames":["B"]},)"),
              std::string::npos)
        << text;
    EXPECT_EQ(testing::MustReadText<AgentMemory>(text), memory);
}

// A bad value is reported ahead of missing fields: the run holding only the status `Drafted` fails
// on that name, though its other required fields are missing too. Whole numbers in floating point
// form, 2.0 and 1e3, are still refused for an integer field.
TEST(AgentMemoryText, RejectedTexts) {
    const struct {
        std::string text;
        std::string errorStart;
    } cases[] = {
        {R"({"runs":null})", "invalid type: unit value, expected a sequence"},
        {MemoryWithRun(""), "missing field `leftoverCount`"},
        {R"({"runs":[{"run_id":"r","createdAt":1,"updatedAt":1,"status":"drafted","model":"m","iconCount":0,)"
         R"("leftoverCount":0}]})",
         "missing field `runId`"},
        {MemoryWithRun(R"(,"leftoverCount":0,"runId":"again")"), "duplicate field `runId`"},
        {MemoryWithRun(R"(,"leftoverCount":-1)"), "invalid value: integer `-1`, expected u64"},
        {MemoryWithRun(R"(,"leftoverCount":2.0)"), "invalid type: floating point `2.0`, expected u64"},
        {MemoryWithRun(R"(,"leftoverCount":1e3)"), "invalid type: floating point `1000.0`, expected u64"},
        {MemoryWithRun(R"(,"leftoverCount":0,"customPrompt":null)"), "invalid type: unit value, expected a string"},
        {MemoryWithRun(R"(,"leftoverCount":0,"groups":[[]])"),
         "invalid length 0, expected struct AgentRunGroup with 4 elements"},
        {R"({"runs":[["r",1,1,"drafted","m",0,"",[]]]})",
         "invalid length 8, expected struct AgentRunRecord with 9 elements"},
        {R"({"runs":[{"status":"Drafted"}]})", "unknown variant `Drafted`, expected `drafted` or `applied`"},
        {R"({"runs":[{"createdAt":9223372036854775808}]})",
         "invalid value: integer `9223372036854775808`, expected i64"},
    };
    for (const auto& c : cases) {
        const std::string error = TextError<AgentMemory>(c.text);
        // Only the start is compared, which leaves the position out. An error shorter than the
        // expected start still fails, since substr then returns the shorter text.
        EXPECT_EQ(error.substr(0, c.errorStart.size()), c.errorStart) << c.text;
    }
    // The smallest i64 has to read, while one above the largest is refused in the table. The
    // brackets stand, from the outside in, for the memory, its list of runs and one run.
    EXPECT_EQ(testing::MustReadText<AgentMemory>(R"([[["r",-9223372036854775808,0,"applied","m",0,"",[],0]]])")
                  .runs[0]
                  .createdAt,
              std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace pinnacove::records
