#pragma once

#include "base/result.h"
#include "store/connection.h"
#include "store/sqlvalue.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The one mapping between value records, table rows and JSON. A record is a plain
// struct that lists its fields once:
//
//   struct Note {
//       QString id; ...
//       static constexpr std::string_view tableName = "notes";
//       static constexpr auto fields() { return std::tuple{field("id", &Note::id), ...}; }
//   };
//
// and the generic operations below insert, update, fetch and code it. Each field
// maps to the column and the JSON key of its name. An absent optional is NULL in
// its column and left out of JSON. Values that are not scalars (lists, nested
// records) are stored as canonical JSON text (see canonicalJsonText). Rows decode
// strictly: a missing, NULL or mistyped required column fails the record.
//
// JSON is nlohmann-json throughout: Qt 6.4's QJsonDocument reads "2.0" and "1e3"
// as integers, and the stored formats must keep REAL and INTEGER apart.

namespace quillora {

// One field of a record: its name (column and JSON key) and the member holding it.
template <typename Owner, typename Value>
struct Field {
    using OwnerType = Owner;
    using ValueType = Value;
    std::string_view name;
    Value Owner::*member;
};

template <typename Owner, typename Value>
constexpr Field<Owner, Value> field(std::string_view name, Value Owner::*member)
{
    return {name, member};
}

// A type that lists its fields; it codes to and from a JSON object.
template <typename R>
concept Record = requires { R::fields(); };

// A record with a table; its first field is the text primary key "id".
template <typename R>
concept RowRecord = Record<R> && requires {
    { R::tableName } -> std::convertible_to<std::string_view>;
};

// An enumeration stored as its raw strings declares, in its own namespace,
//   constexpr auto rawStrings(E) { return std::array{std::pair{E::A, std::string_view("a")}, ...}; }
template <typename E>
concept RawStringEnum = std::is_enum_v<E> && requires(E e) { rawStrings(e); };

template <RawStringEnum E>
QString rawString(E value)
{
    for (const auto &[candidate, raw] : rawStrings(E{}))
        if (candidate == value)
            return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    return {};
}

template <RawStringEnum E>
std::optional<E> fromRawString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    for (const auto &[candidate, raw] : rawStrings(E{}))
        if (raw == wanted)
            return candidate;
    return std::nullopt;
}

// ---- JSON text ----

// The stored form of a JSON value: compact, the keys of every object sorted, every
// "/" written as "\/" (the form the other edition's files carry). Fails on a number
// that is not finite, which JSON cannot hold.
Result<QString, QString> canonicalJsonText(const nlohmann::json &value);
// Parses JSON text without throwing; the failure says where the text is broken.
Result<nlohmann::json, QString> parseJsonText(const QString &text);

// ---- value codecs ----

// How one value type maps to JSON. Specialise it for a type that needs its own
// form, such as an element of an AI reply that must decode tolerantly; it can
// reuse recordToJson/recordFromJson for the parts that follow the common rules.
//   static Result<nlohmann::json, QString> toJson(const T &);
//   static Result<T, QString> fromJson(const nlohmann::json &);
template <typename T>
struct JsonCodec;

// How one value type maps to a column: what it binds and how it reads a non-NULL
// column strictly. The primary template stores the value as canonical JSON text.
template <typename T>
struct SqlCodec;

namespace recorddetail {

template <typename T>
struct Optional : std::false_type {
    using Value = T;
};
template <typename T>
struct Optional<std::optional<T>> : std::true_type {
    using Value = T;
};

QString describe(const nlohmann::json &value);
QString jsonFieldError(std::string_view name, const QString &problem);

// Runs `visit(field)` over every field of R in order while it returns true.
template <typename R, typename Visit>
bool eachField(Visit &&visit)
{
    return std::apply([&](const auto &...fields) { return (visit(fields) && ...); }, R::fields());
}

template <typename R>
constexpr std::size_t fieldCount = std::tuple_size_v<decltype(R::fields())>;

} // namespace recorddetail

template <>
struct JsonCodec<QString> {
    static Result<nlohmann::json, QString> toJson(const QString &value) { return nlohmann::json(value.toStdString()); }
    static Result<QString, QString> fromJson(const nlohmann::json &value);
};

template <>
struct JsonCodec<double> {
    static Result<nlohmann::json, QString> toJson(double value);
    static Result<double, QString> fromJson(const nlohmann::json &value);
};

template <>
struct JsonCodec<std::int64_t> {
    static Result<nlohmann::json, QString> toJson(std::int64_t value) { return nlohmann::json(value); }
    static Result<std::int64_t, QString> fromJson(const nlohmann::json &value);
};

template <>
struct JsonCodec<bool> {
    static Result<nlohmann::json, QString> toJson(bool value) { return nlohmann::json(value); }
    static Result<bool, QString> fromJson(const nlohmann::json &value);
};

// Bytes are base64 text in JSON.
template <>
struct JsonCodec<QByteArray> {
    static Result<nlohmann::json, QString> toJson(const QByteArray &value)
    {
        return nlohmann::json(value.toBase64().toStdString());
    }
    static Result<QByteArray, QString> fromJson(const nlohmann::json &value);
};

template <RawStringEnum E>
struct JsonCodec<E> {
    static Result<nlohmann::json, QString> toJson(E value) { return nlohmann::json(rawString(value).toStdString()); }
    static Result<E, QString> fromJson(const nlohmann::json &value)
    {
        auto text = JsonCodec<QString>::fromJson(value);
        if (!text)
            return Failure{text.error()};
        if (auto parsed = fromRawString<E>(*text))
            return *parsed;
        return Failure{QStringLiteral("“%1” is not one of the known values").arg(*text)};
    }
};

template <typename List>
struct JsonListCodec {
    using Element = typename List::value_type;
    static Result<nlohmann::json, QString> toJson(const List &list)
    {
        nlohmann::json array = nlohmann::json::array();
        for (const Element &element : list) {
            auto coded = JsonCodec<Element>::toJson(element);
            if (!coded)
                return Failure{coded.error()};
            array.push_back(std::move(*coded));
        }
        return array;
    }
    static Result<List, QString> fromJson(const nlohmann::json &value)
    {
        if (!value.is_array())
            return Failure{QStringLiteral("expected a list, found %1").arg(recorddetail::describe(value))};
        List list;
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto element = JsonCodec<Element>::fromJson(value[i]);
            if (!element)
                return Failure{QStringLiteral("item %1: %2").arg(i).arg(element.error())};
            list.push_back(std::move(*element));
        }
        return list;
    }
};

template <typename T>
struct JsonCodec<std::vector<T>> : JsonListCodec<std::vector<T>> {};
template <typename T>
struct JsonCodec<QList<T>> : JsonListCodec<QList<T>> {};

// A record's JSON object by the common rules: every field under its own name, an
// absent optional left out.
template <Record R>
Result<nlohmann::json, QString> recordToJson(const R &record)
{
    nlohmann::json object = nlohmann::json::object();
    QString failure;
    const bool ok = recorddetail::eachField<R>([&](const auto &f) {
        using Value = typename std::decay_t<decltype(f)>::ValueType;
        using Traits = recorddetail::Optional<Value>;
        const Value &value = record.*(f.member);
        if constexpr (Traits::value) {
            if (!value)
                return true;
        }
        const typename Traits::Value &present = [&]() -> const typename Traits::Value & {
            if constexpr (Traits::value)
                return *value;
            else
                return value;
        }();
        auto coded = JsonCodec<typename Traits::Value>::toJson(present);
        if (!coded) {
            failure = recorddetail::jsonFieldError(f.name, coded.error());
            return false;
        }
        object[std::string(f.name)] = std::move(*coded);
        return true;
    });
    if (!ok)
        return Failure{failure};
    return object;
}

// A record from a JSON object by the common rules: a required key that is missing,
// null or of the wrong kind fails; unknown keys are ignored.
template <Record R>
Result<R, QString> recordFromJson(const nlohmann::json &object)
{
    if (!object.is_object())
        return Failure{QStringLiteral("expected an object, found %1").arg(recorddetail::describe(object))};
    R record{};
    QString failure;
    recorddetail::eachField<R>([&](const auto &f) {
        using Value = typename std::decay_t<decltype(f)>::ValueType;
        using Traits = recorddetail::Optional<Value>;
        const auto found = object.find(std::string(f.name));
        if (found == object.end() || found->is_null()) {
            if constexpr (Traits::value) {
                record.*(f.member) = std::nullopt;
                return true;
            }
            failure = recorddetail::jsonFieldError(
                f.name, found == object.end() ? QStringLiteral("it is missing") : QStringLiteral("it is null"));
            return false;
        }
        auto decoded = JsonCodec<typename Traits::Value>::fromJson(*found);
        if (!decoded) {
            failure = recorddetail::jsonFieldError(f.name, decoded.error());
            return false;
        }
        record.*(f.member) = std::move(*decoded);
        return true;
    });
    if (!failure.isEmpty())
        return Failure{failure};
    return record;
}

template <Record R>
struct JsonCodec<R> {
    static Result<nlohmann::json, QString> toJson(const R &record) { return recordToJson(record); }
    static Result<R, QString> fromJson(const nlohmann::json &value) { return recordFromJson<R>(value); }
};

// ---- column codecs ----

template <typename T>
struct SqlCodec {
    static Result<SqlValue, QString> toSql(const T &value)
    {
        auto coded = JsonCodec<T>::toJson(value);
        if (!coded)
            return Failure{coded.error()};
        auto text = canonicalJsonText(*coded);
        if (!text)
            return Failure{text.error()};
        return SqlValue(std::move(*text));
    }
    static Result<T, QString> fromSql(const Statement &row, int index);
};

template <>
struct SqlCodec<QString> {
    static Result<SqlValue, QString> toSql(const QString &value) { return SqlValue(value); }
    static Result<QString, QString> fromSql(const Statement &row, int index);
};

template <>
struct SqlCodec<double> {
    static Result<SqlValue, QString> toSql(double value);
    static Result<double, QString> fromSql(const Statement &row, int index);
};

template <>
struct SqlCodec<std::int64_t> {
    static Result<SqlValue, QString> toSql(std::int64_t value) { return SqlValue(value); }
    static Result<std::int64_t, QString> fromSql(const Statement &row, int index);
};

// Booleans are stored as 0 and 1.
template <>
struct SqlCodec<bool> {
    static Result<SqlValue, QString> toSql(bool value) { return SqlValue(std::int64_t(value ? 1 : 0)); }
    static Result<bool, QString> fromSql(const Statement &row, int index);
};

template <>
struct SqlCodec<QByteArray> {
    static Result<SqlValue, QString> toSql(const QByteArray &value) { return SqlValue(value); }
    static Result<QByteArray, QString> fromSql(const Statement &row, int index);
};

template <RawStringEnum E>
struct SqlCodec<E> {
    static Result<SqlValue, QString> toSql(E value) { return SqlValue(rawString(value)); }
    static Result<E, QString> fromSql(const Statement &row, int index)
    {
        auto text = SqlCodec<QString>::fromSql(row, index);
        if (!text)
            return Failure{text.error()};
        if (auto parsed = fromRawString<E>(*text))
            return *parsed;
        return Failure{QStringLiteral("“%1” is not one of the known values").arg(*text)};
    }
};

namespace recorddetail {

Result<nlohmann::json, QString> jsonColumn(const Statement &row, int index);

} // namespace recorddetail

template <typename T>
Result<T, QString> SqlCodec<T>::fromSql(const Statement &row, int index)
{
    auto parsed = recorddetail::jsonColumn(row, index);
    if (!parsed)
        return Failure{parsed.error()};
    return JsonCodec<T>::fromJson(*parsed);
}

// ---- JSON of whole values ----

template <typename T>
Result<nlohmann::json, StoreError> toJson(const T &value)
{
    auto coded = JsonCodec<T>::toJson(value);
    if (!coded)
        return Failure{StoreError::invalidValue(QStringLiteral("The value cannot be written as JSON: %1.").arg(coded.error()))};
    return std::move(*coded);
}

template <typename T>
Result<T, StoreError> fromJson(const nlohmann::json &value)
{
    auto decoded = JsonCodec<T>::fromJson(value);
    if (!decoded)
        return Failure{StoreError::decoding(QStringLiteral("The JSON cannot be read: %1.").arg(decoded.error()))};
    return std::move(*decoded);
}

// The canonical JSON text of a value (see canonicalJsonText).
template <typename T>
Result<QString, StoreError> toJsonText(const T &value)
{
    auto coded = toJson(value);
    if (!coded)
        return Failure{coded.error()};
    auto text = canonicalJsonText(*coded);
    if (!text)
        return Failure{StoreError::invalidValue(QStringLiteral("The value cannot be written as JSON: %1.").arg(text.error()))};
    return std::move(*text);
}

template <typename T>
Result<T, StoreError> fromJsonText(const QString &text)
{
    auto parsed = parseJsonText(text);
    if (!parsed)
        return Failure{StoreError::decoding(QStringLiteral("The JSON cannot be read: %1.").arg(parsed.error()))};
    return fromJson<T>(*parsed);
}

// ---- rows ----

namespace recorddetail {

StoreError rowError(std::string_view table, std::string_view column, const QString &problem);
StoreError valueError(std::string_view table, std::string_view column, const QString &problem);
std::string quotedNames(const std::vector<std::string_view> &names, std::string_view separator,
                        std::string_view suffix);

template <RowRecord R>
void checkPrimaryKey()
{
    using First = std::decay_t<decltype(std::get<0>(R::fields()))>;
    static_assert(std::is_same_v<typename First::ValueType, QString>, "a row record's first field is its text id");
}

template <RowRecord R>
std::vector<std::string_view> fieldNames()
{
    std::vector<std::string_view> names;
    eachField<R>([&](const auto &f) {
        names.push_back(f.name);
        return true;
    });
    return names;
}

// Where each field's column is in the statement's rows; -1 when it has none.
template <RowRecord R>
std::array<int, fieldCount<R>> columnIndexes(const Statement &row)
{
    std::array<int, fieldCount<R>> indexes{};
    std::size_t i = 0;
    eachField<R>([&](const auto &f) {
        indexes[i++] = row.columnIndex(f.name);
        return true;
    });
    return indexes;
}

template <RowRecord R>
Result<R, StoreError> decodeRow(const Statement &row, const std::array<int, fieldCount<R>> &indexes)
{
    R record{};
    std::optional<StoreError> failure;
    std::size_t i = 0;
    eachField<R>([&](const auto &f) {
        using Value = typename std::decay_t<decltype(f)>::ValueType;
        using Traits = Optional<Value>;
        const int index = indexes[i++];
        if (index < 0 || row.isNull(index)) {
            if constexpr (Traits::value) {
                record.*(f.member) = std::nullopt;
                return true;
            }
            failure = rowError(R::tableName, f.name,
                               index < 0 ? QStringLiteral("the column is missing") : QStringLiteral("it is NULL"));
            return false;
        }
        auto decoded = SqlCodec<typename Traits::Value>::fromSql(row, index);
        if (!decoded) {
            failure = rowError(R::tableName, f.name, decoded.error());
            return false;
        }
        record.*(f.member) = std::move(*decoded);
        return true;
    });
    if (failure)
        return Failure{*failure};
    return record;
}

} // namespace recorddetail

// The values of a record's columns in field order, ready to bind.
template <RowRecord R>
Result<std::vector<SqlValue>, StoreError> rowValues(const R &record)
{
    std::vector<SqlValue> values;
    values.reserve(recorddetail::fieldCount<R>);
    std::optional<StoreError> failure;
    recorddetail::eachField<R>([&](const auto &f) {
        using Value = typename std::decay_t<decltype(f)>::ValueType;
        using Traits = recorddetail::Optional<Value>;
        const Value &value = record.*(f.member);
        if constexpr (Traits::value) {
            if (!value) {
                values.emplace_back(nullptr);
                return true;
            }
        }
        auto bound = [&] {
            if constexpr (Traits::value)
                return SqlCodec<typename Traits::Value>::toSql(*value);
            else
                return SqlCodec<Value>::toSql(value);
        }();
        if (!bound) {
            failure = recorddetail::valueError(R::tableName, f.name, bound.error());
            return false;
        }
        values.push_back(std::move(*bound));
        return true;
    });
    if (failure)
        return Failure{*failure};
    return values;
}

// Runs `sql` and decodes every row as an R. One row that does not decode fails the
// whole fetch. Columns the record does not know (a join's) are ignored.
template <RowRecord R>
Result<std::vector<R>, StoreError> fetchAll(Connection &db, std::string_view sql, const SqlArguments &values = {})
{
    auto statement = db.prepare(sql, values);
    if (!statement)
        return Failure{statement.error()};
    const auto indexes = recorddetail::columnIndexes<R>(*statement);
    std::vector<R> records;
    for (;;) {
        auto stepped = statement->step();
        if (!stepped)
            return Failure{stepped.error()};
        if (!*stepped)
            return records;
        auto record = recorddetail::decodeRow<R>(*statement, indexes);
        if (!record)
            return Failure{record.error()};
        records.push_back(std::move(*record));
    }
}

// The first row of `sql` as an R, or none when there is no row.
template <RowRecord R>
Result<std::optional<R>, StoreError> fetchOne(Connection &db, std::string_view sql, const SqlArguments &values = {})
{
    auto statement = db.prepare(sql, values);
    if (!statement)
        return Failure{statement.error()};
    auto stepped = statement->step();
    if (!stepped)
        return Failure{stepped.error()};
    if (!*stepped)
        return std::optional<R>();
    auto record = recorddetail::decodeRow<R>(*statement, recorddetail::columnIndexes<R>(*statement));
    if (!record)
        return Failure{record.error()};
    return std::optional<R>(std::move(*record));
}

template <RowRecord R>
Result<std::optional<R>, StoreError> fetchById(Connection &db, const QString &id)
{
    recorddetail::checkPrimaryKey<R>();
    static const std::string sql = "SELECT * FROM \"" + std::string(R::tableName) + "\" WHERE \"id\" = ?";
    return fetchOne<R>(db, sql, {id});
}

// A plain INSERT: fails with SQLite's constraint error when the id exists, and
// leaves the stored row as it was.
template <RowRecord R>
Result<void, StoreError> insertRecord(Connection &db, const R &record)
{
    recorddetail::checkPrimaryKey<R>();
    static const std::string sql = [] {
        const auto names = recorddetail::fieldNames<R>();
        std::string placeholders;
        for (std::size_t i = 0; i < names.size(); ++i)
            placeholders += i ? ", ?" : "?";
        return "INSERT INTO \"" + std::string(R::tableName) + "\" (" + recorddetail::quotedNames(names, ", ", "")
               + ") VALUES (" + placeholders + ")";
    }();
    auto values = rowValues(record);
    if (!values)
        return Failure{values.error()};
    return db.execute(sql, *values);
}

// Writes every column of the row with the record's id; fails with a NotFound error
// when there is no such row.
template <RowRecord R>
Result<void, StoreError> updateRecord(Connection &db, const R &record)
{
    recorddetail::checkPrimaryKey<R>();
    static const std::string sql = [] {
        auto names = recorddetail::fieldNames<R>();
        names.erase(names.begin());
        return "UPDATE \"" + std::string(R::tableName) + "\" SET " + recorddetail::quotedNames(names, ", ", " = ?")
               + " WHERE \"id\" = ?";
    }();
    auto values = rowValues(record);
    if (!values)
        return Failure{values.error()};
    // The id goes last, for the WHERE clause.
    std::rotate(values->begin(), values->begin() + 1, values->end());
    if (auto updated = db.execute(sql, *values); !updated)
        return updated;
    if (db.changes() == 0)
        return Failure{StoreError::notFound(
            QStringLiteral("No row of “%1” has the id “%2”.")
                .arg(QString::fromUtf8(R::tableName.data(), qsizetype(R::tableName.size())), std::get<QString>(values->back())))};
    return {};
}

// Updates the row with the record's id, or inserts the record when there is none.
template <RowRecord R>
Result<void, StoreError> saveRecord(Connection &db, const R &record)
{
    auto updated = updateRecord(db, record);
    if (updated || updated.error().kind != StoreError::Kind::NotFound)
        return updated;
    return insertRecord(db, record);
}

// Deletes the row with this id; reports whether there was one.
template <RowRecord R>
Result<bool, StoreError> deleteRecord(Connection &db, const QString &id)
{
    recorddetail::checkPrimaryKey<R>();
    static const std::string sql = "DELETE FROM \"" + std::string(R::tableName) + "\" WHERE \"id\" = ?";
    if (auto deleted = db.execute(sql, {id}); !deleted)
        return Failure{deleted.error()};
    return db.changes() > 0;
}

// Deletes every row of R's table that belongs to the video; reports how many went.
template <RowRecord R>
Result<std::int64_t, StoreError> deleteRowsForVideo(Connection &db, const QString &videoId)
{
    static const std::string sql = "DELETE FROM \"" + std::string(R::tableName) + "\" WHERE \"videoId\" = ?";
    if (auto deleted = db.execute(sql, {videoId}); !deleted)
        return Failure{deleted.error()};
    return db.changes();
}

} // namespace quillora
