#pragma once
// A thin owner of one SQLite connection and its prepared statements. Each failure is the
// library's own description of it; callers add what they were doing.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pinnacove::layout_db {

class Statement {
public:
    Status BindText(int index, std::string_view text);
    // True when a row is ready, false when the statement is done.
    Result<bool> Step();
    std::string ColumnText(int column) const;
    bool ColumnIsNull(int column) const;
    void Reset();

private:
    friend class SqliteConnection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    struct Finalize {
        void operator()(sqlite3_stmt* stmt) const noexcept;
    };
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
};

class SqliteConnection {
public:
    static Result<SqliteConnection> Open(const std::filesystem::path& path, int flags, int busyTimeoutMs);

    // Runs statements that return no rows.
    Status Execute(const char* sql);
    Result<Statement> Prepare(std::string_view sql);

private:
    struct Close {
        void operator()(sqlite3* db) const noexcept;
    };
    explicit SqliteConnection(sqlite3* db) : m_db(db) {}
    std::unique_ptr<sqlite3, Close> m_db;
};

}  // namespace pinnacove::layout_db
