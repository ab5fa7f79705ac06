/*
 * Exercises the key/payload store behind the layout functions against a real SQLite file. Each
 * test gets a fresh fixture and relies on starting without a database, which the first call with a
 * usable key creates. Results have two levels: the outer one tells whether the call worked, the
 * inner optional whether the key has a value. Where the stored rows themselves matter, the tests
 * read the table over a connection of their own.
 */
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/paths.h"
#include "library/layout_db/layout_db.h"
#include "support/test_app.h"

namespace pinnacove {
namespace {

namespace fs = std::filesystem;
using layout_db::LayoutPayloadEntry;

class LayoutDbTest : public ::testing::Test {
protected:
    fs::path dbPath() const { return m_app.dataDir() / "app_state.db"; }
    framework::AppHandle app() const { return m_app.handle(); }

    // Direct look at the table, bypassing the store.
    std::vector<std::pair<std::string, long long>> rows() const {
        sqlite3* db = nullptr;
        std::vector<std::pair<std::string, long long>> out;
        // Opening read-only keeps this look from creating the file. If the open or the query
        // fails, the list is simply empty, so a test that expects no rows also checks that the
        // file exists.
        if (sqlite3_open_v2(PathToUtf8(dbPath()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, "SELECT key, updated_at FROM kv_store ORDER BY key", -1, &stmt, nullptr);
            // The statement stays null when preparing fails, for instance when the table is
            // missing; finalizing null does nothing. The column text is valid only until the next
            // step, so it is copied into a string at once.
            while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
                out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                 sqlite3_column_int64(stmt, 1));
            }
            sqlite3_finalize(stmt);
        }
        // The handle is closed even after a failed open, because SQLite usually hands one out then
        // too. The statement has to be finalized first, or the close would be refused as busy.
        sqlite3_close(db);
        return out;
    }

    testing::TestApp m_app;
};

TEST_F(LayoutDbTest, KeysAreTrimmedOfUnicodeWhiteSpaceBothWays) {
    // U+3000 and U+00A0 take several bytes in UTF-8, so trimming by ASCII blanks would leave them
    // in place. This pair pads the key on writing and the next one on reading, so each side has to
    // trim by itself.
    ASSERT_TRUE(layout_db::SetLayoutPayload(app(), "\u3000 pinnacove.launchpad.layout.v1\u00A0", "{\"v\":9}"));
    auto read = layout_db::GetLayoutPayload(app(), "pinnacove.launchpad.layout.v1");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->value_or("<none>"), "{\"v\":9}");

    ASSERT_TRUE(layout_db::SetLayoutPayload(app(), "search.history.v1", "[]"));
    auto padded = layout_db::GetLayoutPayload(app(), "  search.history.v1\t");
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->value_or("<none>"), "[]");
}

TEST_F(LayoutDbTest, AMissingKeyReadsAsNothingAndCreatesTheDatabase) {
    ASSERT_FALSE(fs::exists(dbPath()));
    auto read = layout_db::GetLayoutPayload(app(), "never.written");
    ASSERT_TRUE(read) << read.error();
    // A missing key is a success with an empty optional, not an error.
    EXPECT_FALSE(read->has_value());
    EXPECT_TRUE(fs::exists(dbPath()));
    EXPECT_TRUE(rows().empty());
}

TEST_F(LayoutDbTest, BlankKeysAreRefusedWithoutTouchingTheDisk) {
    for (const char* key : {"", "   ", "\u00A0", "\u3000\t"}) {
        auto read = layout_db::GetLayoutPayload(app(), key);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), "Layout key cannot be empty");
        auto write = layout_db::SetLayoutPayload(app(), key, "{}");
        ASSERT_FALSE(write);
        EXPECT_EQ(write.error(), "Layout key cannot be empty");
    }
    // Empty lists succeed without any work. Together with the refused keys above they must leave
    // no database behind, so keys are checked before the file is opened.
    EXPECT_TRUE(layout_db::GetLayoutPayloads(app(), {}));
    EXPECT_TRUE(layout_db::SetLayoutPayloads(app(), {}));
    EXPECT_FALSE(fs::exists(dbPath()));
}

TEST_F(LayoutDbTest, BatchedReadKeepsFirstAppearanceOrderAndSkipsRepeats) {
    ASSERT_TRUE(layout_db::SetLayoutPayload(app(), "a", "A"));
    // " b" trims to "b" and is dropped as a repeat, so four keys give three entries. Keys without
    // a value keep their place with an empty payload.
    auto values = layout_db::GetLayoutPayloads(app(), {"b", "a", " b", "c"});
    ASSERT_TRUE(values) << values.error();
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ((*values)[0].key, "b");
    EXPECT_FALSE((*values)[0].payload);
    EXPECT_EQ((*values)[1].key, "a");
    EXPECT_EQ((*values)[1].payload.value_or("<none>"), "A");
    EXPECT_EQ((*values)[2].key, "c");
    EXPECT_FALSE((*values)[2].payload);

    // One blank key fails the whole call, although "a" could have been read.
    auto failed = layout_db::GetLayoutPayloads(app(), {"a", " "});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Layout key cannot be empty");
}

TEST_F(LayoutDbTest, BatchedReadTakesAThousandKeysAndRefusesLongerLists) {
    std::vector<LayoutPayloadEntry> stored;
    for (int i = 0; i < 500; ++i) stored.push_back({"k" + std::to_string(i), "p" + std::to_string(i)});
    ASSERT_TRUE(layout_db::SetLayoutPayloads(app(), stored));

    std::vector<std::string> keys;
    // The keys are asked for in falling order, so neither the order of writing nor a sorted one
    // can pass for the requested order. Key i therefore sits at index 999 - i, and the upper 500
    // were never stored.
    for (int i = 999; i >= 0; --i) keys.push_back("k" + std::to_string(i));
    auto values = layout_db::GetLayoutPayloads(app(), keys);
    ASSERT_TRUE(values) << values.error();
    ASSERT_EQ(values->size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        const auto& value = (*values)[static_cast<std::size_t>(999 - i)];
        EXPECT_EQ(value.key, "k" + std::to_string(i));
        EXPECT_EQ(value.payload, i < 500 ? std::optional<std::string>("p" + std::to_string(i)) : std::nullopt) << i;
    }

    for (std::size_t count : {std::size_t{1001}, std::size_t{100'000}}) {
        // All the keys are the same, so the limit counts the keys given, before repeats are
        // dropped.
        auto refused = layout_db::GetLayoutPayloads(app(), std::vector<std::string>(count, "k1"));
        ASSERT_FALSE(refused) << count;
        EXPECT_EQ(refused.error(), "Too many layout keys: " + std::to_string(count) + " given, at most 1000 per call");
    }
}

TEST_F(LayoutDbTest, BatchedWriteIsAllOrNothingAndLastEntryWins) {
    ASSERT_TRUE(layout_db::SetLayoutPayloads(app(), {{"k", "first"}, {"k", "second"}}));
    EXPECT_EQ(layout_db::GetLayoutPayload(app(), "k")->value_or(""), "second");

    // The blank key comes last, after two valid entries. Neither may remain, and only the row "k"
    // from the first batch is left in the table.
    auto failed = layout_db::SetLayoutPayloads(app(), {{"x", "1"}, {"y", "2"}, {"\u3000", "3"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Layout key cannot be empty");
    EXPECT_FALSE(layout_db::GetLayoutPayload(app(), "x")->has_value());
    EXPECT_FALSE(layout_db::GetLayoutPayload(app(), "y")->has_value());
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(LayoutDbTest, PayloadsAreKeptByteForByte) {
    // The explicit length 10 keeps the text after the NUL. The empty payload must read back as a
    // present but empty value, and the surrounding blanks must stay, since only keys are trimmed.
    const std::string payloads[] = {"", "not json {", std::string("nul\0inside", 10), "  spaced  ",
                                    "启动台 \xF0\x9F\x9A\x80"};
    for (const std::string& payload : payloads) {
        ASSERT_TRUE(layout_db::SetLayoutPayload(app(), "p", payload));
        auto read = layout_db::GetLayoutPayload(app(), "p");
        ASSERT_TRUE(read && read->has_value());
        EXPECT_EQ(**read, payload);
    }
}

TEST_F(LayoutDbTest, ASecondWriteReplacesTheRowAndStampsIt) {
    // Stamps are in whole seconds, so the test brackets them between two clock readings instead of
    // expecting an exact value.
    const long long before = static_cast<long long>(std::time(nullptr));
    ASSERT_TRUE(layout_db::SetLayoutPayload(app(), "k", "1"));
    ASSERT_TRUE(layout_db::SetLayoutPayload(app(), "k", "2"));
    const auto table = rows();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_GE(table[0].second, before);
    EXPECT_LE(table[0].second, static_cast<long long>(std::time(nullptr)));
}

TEST_F(LayoutDbTest, AFileThatIsNotADatabaseFailsTheSchema) {
    fs::create_directories(dbPath().parent_path());
    // SQLite does not read the file when it is opened, so the wrong content shows only at the
    // first statement, the schema setup. That explains the prefix of the expected message.
    std::string garbage(4096, 'x');
    FILE* f = std::fopen(PathToUtf8(dbPath()).c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(garbage.data(), 1, garbage.size(), f);
    std::fclose(f);
    auto read = layout_db::GetLayoutPayload(app(), "k");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Failed to initialize SQLite schema: file is not a database");
}

TEST_F(LayoutDbTest, ConcurrentWritersWaitInsteadOfFailing) {
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run. The failure counter is shared by reference, is atomic, and outlives the
        // threads because they are joined before it is read.
        writers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                std::vector<LayoutPayloadEntry> batch{{"w" + std::to_string(t), std::to_string(i)}, {"shared", "x"}};
                if (!layout_db::SetLayoutPayloads(app(), batch)) ++failures;
            }
        });
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(failures.load(), 0);
    // One row for each of the four writers plus the "shared" row they all compete for.
    EXPECT_EQ(rows().size(), 5u);
}

}  // namespace
}  // namespace pinnacove
