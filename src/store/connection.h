#pragma once

#include "base/result.h"
#include "store/sqlvalue.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillora {

// One open SQLite connection. Not thread-safe by itself: `DatabaseQueue` hands it
// to one piece of work at a time.
class Connection {
public:
    // Opens (creating when missing) the file with foreign keys on and double-quoted
    // string literals off, the configuration every Quillora database runs with.
    // Where another connection holds the file, a statement waits up to
    // `kBusyTimeoutMilliseconds` for it.
    static constexpr int kBusyTimeoutMilliseconds = 10'000;
    static Result<std::unique_ptr<Connection>, StoreError> open(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // A cached prepared statement for `sql`, reset, with `values` bound. Statements
    // are kept for the life of the connection, so repeated calls do not re-parse.
    Result<Statement, StoreError> prepare(std::string_view sql, const SqlArguments &values = {});
    // A statement prepared for this one use, finalized when the returned Statement
    // goes. For SQL that names an attached database: a cached statement would
    // outlive the attachment.
    Result<Statement, StoreError> prepareUncached(std::string_view sql, const SqlArguments &values = {});
    // Runs one statement with bound values.
    Result<void, StoreError> execute(std::string_view sql, const SqlArguments &values = {});
    // Runs several statements that take no values (schema scripts).
    Result<void, StoreError> executeScript(std::string_view sql);

    // The first column of the first row, when there is a row and it is not NULL.
    Result<std::optional<std::int64_t>, StoreError> fetchInt(std::string_view sql,
                                                              const SqlArguments &values = {});
    Result<std::vector<QString>, StoreError> fetchStrings(std::string_view sql,
                                                          const SqlArguments &values = {});

    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    bool inTransaction() const;
    sqlite3 *handle() const { return m_db; }
    // SQLite opens a file it may not write read-only without a word.
    bool isReadOnly() const;
    StoreError lastError() const;

private:
    explicit Connection(sqlite3 *db) : m_db(db) {}

    sqlite3 *m_db;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
};

} // namespace quillora
