// The pending update remembered across restarts.
#include "records/update_records.h"

#include <gtest/gtest.h>

#include "record_test_util.h"

namespace pinnacove::records {
namespace {

using nlohmann::json;
using testing::ValueError;

TEST(PendingUpdate, ObjectWithoutNotesAndDate) {
    const auto update = testing::MustReadValue<PersistedUpdateMetadata>(
        {{"version", "1.1.0"}, {"currentVersion", "1.0.9"}, {"target", "windows-x86_64"}});
    EXPECT_EQ(update, (PersistedUpdateMetadata{"1.1.0", "1.0.9", "windows-x86_64", std::nullopt, std::nullopt}));
    // The store's value lists its members by key; the check result lists them in field order.
    EXPECT_EQ(ToCompactJson(ToJsonValue(update)),
              R"({"body":null,"currentVersion":"1.0.9","date":null,"target":"windows-x86_64","version":"1.1.0"})");
    EXPECT_EQ(ToCompactJson(update),
              R"({"version":"1.1.0","currentVersion":"1.0.9","target":"windows-x86_64","body":null,"date":null})");
}

TEST(PendingUpdate, ReadsWhatTheStoreGivesBack) {
    const PersistedUpdateMetadata full{"2.0.0", "1.0.9", "t", "Notes\n- a", "2026-01-02 03:04:05 +00:00"};
    EXPECT_EQ(testing::MustReadValue<PersistedUpdateMetadata>(ToJsonValue(full)), full);
    EXPECT_EQ(testing::MustReadValue<PersistedUpdateMetadata>(json::parse(ToCompactJson(full))), full);
    json extra = ToJsonValue(full);
    extra["channel"] = {{"from", "a newer program"}};
    EXPECT_EQ(testing::MustReadValue<PersistedUpdateMetadata>(extra), full);
    EXPECT_EQ(testing::MustReadValue<PersistedUpdateMetadata>({"2.0.0", "1.0.9", "t", nullptr, nullptr}),
              (PersistedUpdateMetadata{"2.0.0", "1.0.9", "t", std::nullopt, std::nullopt}));
    EXPECT_EQ(testing::MustReadValue<PersistedUpdateMetadata>(
                  {{"version", "v"}, {"currentVersion", "c"}, {"target", "t"}, {"body", nullptr}}),
              (PersistedUpdateMetadata{"v", "c", "t", std::nullopt, std::nullopt}));
}

TEST(PendingUpdate, RejectedValues) {
    const struct {
        json value;
        std::string error;
    } cases[] = {
        {{{"version", nullptr}, {"currentVersion", "c"}, {"target", "t"}},
         "invalid type: unit value, expected a string"},
        {{{"version", 2}, {"currentVersion", "c"}, {"target", "t"}}, "invalid type: integer `2`, expected a string"},
        {{{"version", "v"}, {"target", "t"}}, "missing field `currentVersion`"},
        {{"v", "c", "t"}, "invalid length 3, expected struct PersistedUpdateMetadata with 5 elements"},
        {{"v", "c", "t", nullptr}, "invalid length 4, expected struct PersistedUpdateMetadata with 5 elements"},
        {{"v", "c", "t", nullptr, nullptr, nullptr}, "invalid length 6, expected fewer elements in array"},
        {"v", "invalid type: string \"v\", expected struct PersistedUpdateMetadata"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueError<PersistedUpdateMetadata>(c.value), c.error) << c.value.dump();
}

}  // namespace
}  // namespace pinnacove::records
