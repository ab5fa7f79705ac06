#include "library/layout_db/layout_db.h"

#include <unordered_map>

#include <sqlite3.h>

#include "app_shell/local_data/local_data.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "library/layout_db/sqlite_connection.h"

namespace pinnacove::layout_db {
namespace {

constexpr char kDatabaseName[] = "app_state.db";
constexpr char kEmptyKey[] = "Layout key cannot be empty";
// Read-write, create, URI file names, no connection mutex: a connection never leaves the
// thread that opened it.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;

constexpr char kSchemaSql[] =
    "\nCREATE TABLE IF NOT EXISTS kv_store (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  value TEXT NOT NULL,\n"
    "  updated_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now'))\n"
    ")\n";
constexpr std::string_view kReadSql = "SELECT value FROM kv_store WHERE key = ?1 LIMIT 1";
constexpr std::string_view kWriteSql =
    "\nINSERT INTO kv_store (key, value, updated_at)\n"
    "VALUES (?1, ?2, strftime('%s', 'now'))\n"
    "ON CONFLICT(key) DO UPDATE SET\n"
    "  value = excluded.value,\n"
    "  updated_at = excluded.updated_at\n";

static_assert(sizeof(kSchemaSql) - 1 == 159);
static_assert(kReadSql.size() == 49);
static_assert(kWriteSql.size() == 178);

Result<std::string> TrimmedKey(std::string_view key) {
    const std::string_view trimmed = unicode::TrimWhiteSpace(key);
    if (trimmed.empty()) return Err(kEmptyKey);
    return std::string(trimmed);
}

Result<SqliteConnection> OpenLayoutDb(const framework::AppHandle& app) {
    auto path = local_data::ScopedAppLocalDataPath(app, kDatabaseName);
    if (!path) return std::move(path).takeError();
    auto connection = SqliteConnection::Open(*path, kOpenFlags, kBusyTimeoutMs);
    if (!connection) return Err("Failed to open SQLite database " + PathToUtf8(*path) + ": " + connection.error());
    if (auto schema = connection->Execute(kSchemaSql); !schema) {
        return Err("Failed to initialize SQLite schema: " + schema.error());
    }
    return connection;
}

Result<std::optional<std::string>> ReadOne(Statement& read, const std::string& key) {
    read.Reset();
    if (auto bound = read.BindText(1, key); !bound) return std::move(bound).takeError();
    auto row = read.Step();
    if (!row) return std::move(row).takeError();
    if (!*row) return std::optional<std::string>();
    return std::optional<std::string>(read.ColumnText(0));
}

Status WriteOne(Statement& write, const std::string& key, std::string_view payload) {
    write.Reset();
    if (auto bound = write.BindText(1, key); !bound) return bound;
    if (auto bound = write.BindText(2, payload); !bound) return bound;
    auto done = write.Step();
    if (!done) return std::move(done).takeError();
    return {};
}

// Keeps a batch's transaction open until Commit; any other way out rolls it back, and a
// failed roll-back is not reported over the error that caused it.
class Transaction {
public:
    explicit Transaction(SqliteConnection& db) : m_db(db) {}
    ~Transaction() {
        if (m_open) (void)m_db.Execute("ROLLBACK");
    }
    Status Begin() {
        auto begun = m_db.Execute("BEGIN DEFERRED");
        m_open = begun.ok();
        return begun;
    }
    Status Commit() {
        auto committed = m_db.Execute("COMMIT");
        // A failed COMMIT can leave the transaction open; the destructor then rolls back.
        if (committed) m_open = false;
        return committed;
    }

private:
    SqliteConnection& m_db;
    bool m_open = false;
};

}  // namespace

Result<std::optional<std::string>> GetLayoutPayload(const framework::AppHandle& app, std::string_view key) {
    auto trimmed = TrimmedKey(key);
    if (!trimmed) return std::move(trimmed).takeError();
    auto db = OpenLayoutDb(app);
    if (!db) return std::move(db).takeError();
    auto read = db->Prepare(kReadSql);
    if (!read) return Err("Failed to read layout payload from SQLite: " + read.error());
    auto value = ReadOne(*read, *trimmed);
    if (!value) return Err("Failed to read layout payload from SQLite: " + value.error());
    return value;
}

Status SetLayoutPayload(const framework::AppHandle& app, std::string_view key, std::string_view payload) {
    auto trimmed = TrimmedKey(key);
    if (!trimmed) return std::move(trimmed).takeError();
    auto db = OpenLayoutDb(app);
    if (!db) return std::move(db).takeError();
    auto write = db->Prepare(kWriteSql);
    if (!write) return Err("Failed to write layout payload to SQLite: " + write.error());
    if (auto written = WriteOne(*write, *trimmed, payload); !written) {
        return Err("Failed to write layout payload to SQLite: " + written.error());
    }
    return {};
}

Result<std::vector<LayoutPayloadValue>> GetLayoutPayloads(const framework::AppHandle& app,
                                                          const std::vector<std::string>& keys) {
    std::vector<LayoutPayloadValue> values;
    if (keys.empty()) return values;
    if (keys.size() > kMaxLayoutKeysPerCall) {
        return Err("Too many layout keys: " + std::to_string(keys.size()) + " given, at most " +
                   std::to_string(kMaxLayoutKeysPerCall) + " per call");
    }
    // The distinct trimmed keys in order of first appearance; an empty one fails the whole
    // call before the database is opened.
    values.reserve(keys.size());
    std::unordered_map<std::string, std::size_t> slot;
    for (const std::string& key : keys) {
        auto trimmed = TrimmedKey(key);
        if (!trimmed) return std::move(trimmed).takeError();
        if (!slot.emplace(*trimmed, values.size()).second) continue;
        values.push_back({std::move(trimmed).value(), std::nullopt});
    }
    auto db = OpenLayoutDb(app);
    if (!db) return std::move(db).takeError();
    // One statement, and so one read transaction, for the whole list: read key by key, each
    // read was a transaction of its own that took and dropped the file's lock.
    std::string sql = "SELECT key, value FROM kv_store WHERE key IN (";
    for (std::size_t i = 0; i < values.size(); ++i) sql += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
    sql += ")";
    auto read = db->Prepare(sql);
    if (!read) return Err("Failed to prepare batched layout payload query: " + read.error());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (auto bound = read->BindText(static_cast<int>(i + 1), values[i].key); !bound) {
            return Err("Failed to read batched layout payload from SQLite: " + bound.error());
        }
    }
    for (;;) {
        auto row = read->Step();
        if (!row) return Err("Failed to read batched layout payload from SQLite: " + row.error());
        if (!*row) break;
        const auto it = slot.find(read->ColumnText(0));
        if (it != slot.end()) values[it->second].payload = read->ColumnText(1);
    }
    return values;
}

Status SetLayoutPayloads(const framework::AppHandle& app, const std::vector<LayoutPayloadEntry>& entries) {
    if (entries.empty()) return {};
    auto db = OpenLayoutDb(app);
    if (!db) return std::move(db).takeError();
    Transaction transaction(*db);
    if (auto begun = transaction.Begin(); !begun) {
        return Err("Failed to begin batched SQLite transaction: " + begun.error());
    }
    auto write = db->Prepare(kWriteSql);
    if (!write) return Err("Failed to prepare batched SQLite write: " + write.error());
    for (const LayoutPayloadEntry& entry : entries) {
        auto trimmed = TrimmedKey(entry.key);
        if (!trimmed) return std::move(trimmed).takeError();
        if (auto written = WriteOne(*write, *trimmed, entry.payload); !written) {
            return Err("Failed to write batched layout payload to SQLite: " + written.error());
        }
    }
    if (auto committed = transaction.Commit(); !committed) {
        return Err("Failed to commit batched SQLite transaction: " + committed.error());
    }
    return {};
}

}  // namespace pinnacove::layout_db
