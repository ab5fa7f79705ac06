#include "library/layout_db/sqlite_connection.h"

#include <sqlite3.h>

#include "base/paths.h"

namespace pinnacove::layout_db {
namespace {

std::string Describe(sqlite3* db, int code) {
    // The connection's message is more precise ("no such table: x") when it belongs to
    // this failure; the code's generic text otherwise.
    if (db && sqlite3_errcode(db) == code) return sqlite3_errmsg(db);
    return sqlite3_errstr(code);
}

}  // namespace

void Statement::Finalize::operator()(sqlite3_stmt* stmt) const noexcept {
    sqlite3_finalize(stmt);
}
void SqliteConnection::Close::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}

Status Statement::BindText(int index, std::string_view text) {
    const int rc = sqlite3_bind_text64(m_stmt.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) return Err(Describe(m_db, rc));
    return {};
}

Result<bool> Statement::Step() {
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return Err(Describe(m_db, rc));
}

std::string Statement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt.get(), column)));
}

bool Statement::ColumnIsNull(int column) const {
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

void Statement::Reset() {
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
}

Result<SqliteConnection> SqliteConnection::Open(const std::filesystem::path& path, int flags, int busyTimeoutMs) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(PathToUtf8(path).c_str(), &raw, flags, nullptr);
    SqliteConnection connection(raw);  // owns the handle even when opening failed
    if (rc != SQLITE_OK) return Err(Describe(raw, rc));
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    return connection;
}

Status SqliteConnection::Execute(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : Describe(m_db.get(), rc);
        sqlite3_free(message);
        return Err(std::move(text));
    }
    return {};
}

Result<Statement> SqliteConnection::Prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    Statement statement(m_db.get(), stmt);
    if (rc != SQLITE_OK) return Err(Describe(m_db.get(), rc));
    return statement;
}

}  // namespace pinnacove::layout_db
