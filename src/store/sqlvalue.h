#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>
#include <optional>
#include <string>
#include <variant>

namespace quillora {

// One value bound to a statement parameter. Every value reaches SQLite this way,
// never as SQL text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, QString, QByteArray>;

inline SqlValue toSqlValue(std::nullptr_t) { return nullptr; }
inline SqlValue toSqlValue(std::nullopt_t) { return nullptr; }
inline SqlValue toSqlValue(bool v) { return std::int64_t(v ? 1 : 0); }
inline SqlValue toSqlValue(int v) { return std::int64_t(v); }
inline SqlValue toSqlValue(long v) { return std::int64_t(v); }
inline SqlValue toSqlValue(long long v) { return std::int64_t(v); }
inline SqlValue toSqlValue(double v) { return v; }
inline SqlValue toSqlValue(const QString &v) { return v; }
inline SqlValue toSqlValue(const char *v) { return QString::fromUtf8(v); }
inline SqlValue toSqlValue(const std::string &v) { return QString::fromStdString(v); }
inline SqlValue toSqlValue(const QByteArray &v) { return v; }
template <typename T>
SqlValue toSqlValue(const std::optional<T> &v)
{
    return v ? toSqlValue(*v) : SqlValue(nullptr);
}

// The values bound to one statement, from a braced list or a vector. It has no
// constructor taking two arguments, so a list of two string literals cannot
// silently turn into a vector's iterator range; it fails to compile instead.
class SqlArguments {
public:
    SqlArguments() = default;
    SqlArguments(std::initializer_list<SqlValue> values) : m_values(values) {}
    SqlArguments(std::vector<SqlValue> values) : m_values(std::move(values)) {}

    const std::vector<SqlValue> &values() const { return m_values; }

private:
    std::vector<SqlValue> m_values;
};

} // namespace quillora
