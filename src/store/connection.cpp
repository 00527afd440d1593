/*
 * Wraps one SQLite handle from opening to closing. `execute`, `fetchInt` and `fetchStrings` go
 * through `prepare`, which keeps compiled statements in `m_statements` under their SQL text;
 * `prepareUncached` and `executeScript` bypass that cache. SQLite failures come back as
 * `StoreError` values, with code and message taken from the handle right after the failing call.
 */
#include "store/connection.h"

#include <sqlite3.h>

namespace quillora {

Result<std::unique_ptr<Connection>, StoreError> Connection::open(const QString &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails, and it holds the message. The
        // text is therefore copied before the handle is closed; a null handle means that none
        // could be allocated.
        StoreError error = StoreError::sqlite(rc, db ? QString::fromUtf8(sqlite3_errmsg(db))
                                                     : QStringLiteral("Out of memory"));
        sqlite3_close(db);
        return Failure{error};
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program reading the file (a backup, the sqlite3 shell) holds its
    // lock for a moment; a write waits that moment out instead of failing with
    // "database is locked".
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // From here the object owns the handle, so a failure in the script below closes it through the
    // destructor.
    std::unique_ptr<Connection> connection(new Connection(db));
    // Reading the schema here makes a file that is not a database fail at open,
    // not at the first query.
    if (auto on = connection->executeScript("PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;"); !on)
        return Failure{on.error()};
    return connection;
}

Connection::~Connection()
{
    // `sqlite3_close` refuses to close a connection that still has unfinalized statements, so the
    // cache is emptied first.
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

bool Connection::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

StoreError Connection::lastError() const
{
    return StoreError::sqlite(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

// The cache key is the exact SQL text, so changing values belong in `values`; written into the
// text, each would add another entry. Two calls with the same text share one compiled statement,
// so finish with the first result before asking again.
Result<Statement, StoreError> Connection::prepare(std::string_view sql, const SqlArguments &values)
{
    auto found = m_statements.find(std::string(sql));
    sqlite3_stmt *stmt = nullptr;
    if (found != m_statements.end()) {
        stmt = found->second;
    } else {
        if (sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK)
            return Failure{lastError()};
        m_statements.emplace(std::string(sql), stmt);
    }
    Statement statement(m_db, stmt, false);
    if (auto bound = statement.bindAll(values.values()); !bound)
        return Failure{bound.error()};
    return statement;
}

Result<Statement, StoreError> Connection::prepareUncached(std::string_view sql, const SqlArguments &values)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return Failure{lastError()};
    // `true` makes the Statement finalize `stmt` itself, also when binding fails; `prepare` passes
    // `false` because the cache owns its statements.
    Statement statement(m_db, stmt, true);
    if (auto bound = statement.bindAll(values.values()); !bound)
        return Failure{bound.error()};
    return statement;
}

Result<void, StoreError> Connection::execute(std::string_view sql, const SqlArguments &values)
{
    auto statement = prepare(sql, values);
    if (!statement)
        return Failure{statement.error()};
    return statement->run();
}

Result<void, StoreError> Connection::executeScript(std::string_view sql)
{
    // `sqlite3_exec` needs null-terminated text, which a string_view does not promise. It stops at
    // the first failing statement, and earlier ones stay in effect unless a transaction around
    // them is rolled back.
    const std::string text(sql);
    char *message = nullptr;
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        StoreError error = StoreError::sqlite(sqlite3_extended_errcode(m_db),
                                              QString::fromUtf8(message ? message : sqlite3_errmsg(m_db)));
        sqlite3_free(message);
        return Failure{error};
    }
    return {};
}

Result<std::optional<std::int64_t>, StoreError> Connection::fetchInt(std::string_view sql,
                                                                      const SqlArguments &values)
{
    auto statement = prepare(sql, values);
    if (!statement)
        return Failure{statement.error()};
    auto row = statement->step();
    if (!row)
        return Failure{row.error()};
    // SQLite reads a NULL column as the integer 0, so NULL is tested first to keep it apart from a
    // real 0.
    if (!*row || statement->isNull(0))
        return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(statement->columnInt64(0));
}

Result<std::vector<QString>, StoreError> Connection::fetchStrings(std::string_view sql,
                                                                 const SqlArguments &values)
{
    auto statement = prepare(sql, values);
    if (!statement)
        return Failure{statement.error()};
    std::vector<QString> strings;
    for (;;) {
        auto row = statement->step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            return strings;
        strings.push_back(statement->columnText(0));
    }
}

std::int64_t Connection::changes() const { return sqlite3_changes64(m_db); }
// SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, so 0 means that a transaction
// is open.
bool Connection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

} // namespace quillora
