#pragma once

#include "base/result.h"
#include "store/sqlvalue.h"
#include "store/storeerror.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillora {

// A prepared statement and, while it steps, the current row. Owned by the
// connection's statement cache or by its caller; reset before every reuse.
class Statement {
public:
    Statement(sqlite3 *db, sqlite3_stmt *stmt, bool owned);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    // Binds every value in order, after resetting the statement and clearing old bindings.
    Result<void, StoreError> bindAll(const std::vector<SqlValue> &values);
    Result<void, StoreError> bind(int index, const SqlValue &value);

    // Steps once: true while it yields a row, false when done.
    Result<bool, StoreError> step();
    // Runs the statement to its end, ignoring any rows.
    Result<void, StoreError> run();

    int columnCount() const;
    int columnIndex(std::string_view name) const;
    QString columnName(int index) const;
    bool isNull(int index) const;
    // SQLite's storage class of the value in this column of the current row.
    int columnType(int index) const;
    std::int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    QString columnText(int index) const;
    QByteArray columnBlob(int index) const;

    StoreError lastError() const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    bool m_owned;
};

} // namespace quillora
