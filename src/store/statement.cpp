/*
 * Carries typed values into a prepared SQLite statement and rows back out, turning SQLite's result
 * codes into values or a StoreError. bindAll resets the statement and fills its parameters, step
 * or run then executes it, and the column readers look at the row that the latest step yielded.
 * They all work on one sqlite3_stmt, so a row can be read only until the next step or reset; text
 * and blobs are returned as copies for that reason.
 */
#include "store/statement.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace quillora {

Statement::Statement(sqlite3 *db, sqlite3_stmt *stmt, bool owned) : m_db(db), m_stmt(stmt), m_owned(owned) {}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt), m_owned(other.m_owned)
{
    // The moved-from object must forget the handle, or its destructor would finalize or reset a
    // statement that the new object now holds.
    other.m_stmt = nullptr;
}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    // A borrowed statement is only reset, which ends its execution but keeps it compiled for the
    // next use; finalizing it would leave its owner with a dangling handle.
    if (m_owned)
        sqlite3_finalize(m_stmt);
    else
        sqlite3_reset(m_stmt);
}

StoreError Statement::lastError() const
{
    return StoreError::sqlite(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

Result<void, StoreError> Statement::bindAll(const std::vector<SqlValue> &values)
{
    sqlite3_reset(m_stmt);
    // A reset keeps the old bindings, so they are cleared separately. The reset comes first
    // because SQLite refuses to bind to a statement that is still mid-run.
    sqlite3_clear_bindings(m_stmt);
    // SQLite treats an unbound parameter as NULL, so a short list would run without complaint; the
    // counts must match exactly.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (int(values.size()) != expected)
        return Failure{StoreError::invalidValue(
            QStringLiteral("The statement takes %1 values but was given %2.").arg(expected).arg(values.size()))};
    for (int i = 0; i < int(values.size()); ++i) {
        // SQLite numbers parameters from 1 but columns from 0: values[0] goes to parameter 1.
        if (auto bound = bind(i + 1, values[size_t(i)]); !bound)
            return bound;
    }
    return {};
}

Result<void, StoreError> Statement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (auto *i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    } else if (auto *d = std::get_if<double>(&value)) {
        // SQLite would store a NaN as NULL and an infinity as a value no record
        // can read back, so such a number is refused before it reaches the file.
        if (!std::isfinite(*d))
            return Failure{StoreError::invalidValue(QStringLiteral("A number that is not finite cannot be stored."))};
        rc = sqlite3_bind_double(m_stmt, index, *d);
    } else if (auto *s = std::get_if<QString>(&value)) {
        const QByteArray utf8 = s->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, as `utf8` is gone when
        // this branch ends.
        rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } else if (auto *b = std::get_if<QByteArray>(&value)) {
        rc = sqlite3_bind_blob(m_stmt, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        return Failure{lastError()};
    return {};
}

Result<bool, StoreError> Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is copied before the reset, since it lives on the connection and later calls may
    // overwrite it.
    StoreError error = lastError();
    sqlite3_reset(m_stmt);
    return Failure{error};
}

Result<void, StoreError> Statement::run()
{
    for (;;) {
        auto stepped = step();
        if (!stepped)
            return Failure{stepped.error()};
        if (!*stepped)
            return {};
    }
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

int Statement::columnIndex(std::string_view name) const
{
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char *column = sqlite3_column_name(m_stmt, i);
        // Lengths are compared first because a string_view need not end in a NUL. The match is
        // case-sensitive, and the first of several equal names wins.
        if (column && std::strlen(column) == name.size() && std::memcmp(column, name.data(), name.size()) == 0)
            return i;
    }
    return -1;
}

QString Statement::columnName(int index) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, index)); }
bool Statement::isNull(int index) const { return sqlite3_column_type(m_stmt, index) == SQLITE_NULL; }
int Statement::columnType(int index) const { return sqlite3_column_type(m_stmt, index); }
std::int64_t Statement::columnInt64(int index) const { return sqlite3_column_int64(m_stmt, index); }
double Statement::columnDouble(int index) const { return sqlite3_column_double(m_stmt, index); }

QString Statement::columnText(int index) const
{
    // The text is fetched before its size: this call may convert the value to UTF-8, and the byte
    // count must be that of the converted text. A NULL column gives a null pointer and 0 bytes,
    // hence an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index));
}

QByteArray Statement::columnBlob(int index) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, index));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, index));
}

} // namespace quillora
