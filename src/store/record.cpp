/*
 * Converts single values between C++ types, JSON and SQLite cells, and words the errors for those
 * that do not fit. Decoding checks the stored type before reading, because SQLite would otherwise
 * convert a mismatched cell silently. The codecs report a problem as bare text, without knowing
 * where it arose; separate helpers wrap such text with the field, or with the table and column.
 * Numbers that are not finite are refused on the way out, both to JSON and to a column.
 */
#include "store/record.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace quillora {
namespace {

// Searches depth first and stops at the first hit; iterating an object visits its values, so
// nested lists and objects are both covered.
bool hasNonFiniteNumber(const nlohmann::json &value)
{
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto &element : value)
            if (hasNonFiniteNumber(element))
                return true;
    }
    return false;
}

QString storageClass(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return QStringLiteral("an integer");
    case SQLITE_FLOAT:
        return QStringLiteral("a real number");
    case SQLITE_TEXT:
        return QStringLiteral("text");
    case SQLITE_BLOB:
        return QStringLiteral("a blob");
    default:
        return QStringLiteral("NULL");
    }
}

QString expected(const char *what, int found)
{
    return QStringLiteral("expected %1, found %2").arg(QLatin1String(what), storageClass(found));
}

// A string_view need not end in a zero byte, so the length is passed along.
QString name(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

Result<QString, QString> canonicalJsonText(const nlohmann::json &value)
{
    // Must come before dump(), which would write NaN or infinity as null without an error.
    if (hasNonFiniteNumber(value))
        return Failure{QStringLiteral("a number that is not finite cannot be written")};
    std::string text;
    // An indent of -1 gives compact text on one line, and the replace handler turns invalid UTF-8
    // into U+FFFD instead of throwing.
    try {
        // nlohmann's objects are std::maps, so keys come out sorted; a "/" can only
        // stand inside a string there, so escaping every one of them is exact.
        text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception &error) {
        return Failure{QString::fromUtf8(error.what())};
    }
    std::string escaped;
    escaped.reserve(text.size());
    // The text a/b leaves as a\/b, which parses back to the same string. Going byte by byte is
    // sound because no multi-byte UTF-8 sequence contains the byte for a slash.
    for (const char c : text) {
        if (c == '/')
            escaped += "\\/";
        else
            escaped += c;
    }
    return QString::fromStdString(escaped);
}

Result<nlohmann::json, QString> parseJsonText(const QString &text)
{
    const std::string utf8 = text.toStdString();
    // Empty text, trailing characters and numbers too large for a double all throw here, and come
    // back as a Failure.
    try {
        return nlohmann::json::parse(utf8);
    } catch (const nlohmann::json::exception &error) {
        return Failure{QString::fromUtf8(error.what())};
    }
}

namespace recorddetail {

QString describe(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return QStringLiteral("null");
    case nlohmann::json::value_t::object:
        return QStringLiteral("an object");
    case nlohmann::json::value_t::array:
        return QStringLiteral("a list");
    case nlohmann::json::value_t::string:
        return QStringLiteral("a string");
    case nlohmann::json::value_t::boolean:
        return QStringLiteral("a boolean");
    // The library keeps signed and unsigned integers apart, a difference that means nothing to
    // someone reading the message.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return QStringLiteral("an integer");
    case nlohmann::json::value_t::number_float:
        return QStringLiteral("a real number");
    default:
        return QStringLiteral("binary data");
    }
}

QString jsonFieldError(std::string_view field, const QString &problem)
{
    return QStringLiteral("“%1”: %2").arg(name(field), problem);
}

StoreError rowError(std::string_view table, std::string_view column, const QString &problem)
{
    // All three values go in by one arg() call, so percent signs inside the problem text are left
    // alone.
    return StoreError::decoding(
        QStringLiteral("A row of “%1” cannot be read: in the column “%2”, %3.").arg(name(table), name(column), problem));
}

StoreError valueError(std::string_view table, std::string_view column, const QString &problem)
{
    return StoreError::invalidValue(
        QStringLiteral("The value for the column “%2” of “%1” cannot be stored: %3.").arg(name(table), name(column), problem));
}

// The names id and title with separator ", " and suffix " = ?" give "id" = ?, "title" = ?. No
// separator follows the last name, and an empty list gives an empty string. Names are not escaped,
// so they must not contain a double quote.
std::string quotedNames(const std::vector<std::string_view> &names, std::string_view separator, std::string_view suffix)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += separator;
        out += '"';
        out += names[i];
        out += '"';
        out += suffix;
    }
    return out;
}

Result<nlohmann::json, QString> jsonColumn(const Statement &row, int index)
{
    // A NULL cell fails here as well, so a column that may be absent has to be tested for NULL
    // before this call.
    if (row.columnType(index) != SQLITE_TEXT)
        return Failure{expected("JSON text", row.columnType(index))};
    auto parsed = parseJsonText(row.columnText(index));
    if (!parsed)
        return Failure{QStringLiteral("the JSON text is broken (%1)").arg(parsed.error())};
    return parsed;
}

} // namespace recorddetail

// ---- JSON scalars ----

Result<QString, QString> JsonCodec<QString>::fromJson(const nlohmann::json &value)
{
    if (!value.is_string())
        return Failure{QStringLiteral("expected a string, found %1").arg(recorddetail::describe(value))};
    return QString::fromStdString(value.get_ref<const std::string &>());
}

Result<nlohmann::json, QString> JsonCodec<double>::toJson(double value)
{
    if (!std::isfinite(value))
        return Failure{QStringLiteral("a number that is not finite cannot be written")};
    return nlohmann::json(value);
}

Result<double, QString> JsonCodec<double>::fromJson(const nlohmann::json &value)
{
    // Integers count as numbers too, so 3 reads as 3.0; beyond 2^53 the nearest double is
    // returned.
    if (!value.is_number())
        return Failure{QStringLiteral("expected a number, found %1").arg(recorddetail::describe(value))};
    return value.get<double>();
}

Result<std::int64_t, QString> JsonCodec<std::int64_t>::fromJson(const nlohmann::json &value)
{
    // is_number_integer() is also true for unsigned values, hence the second test. The parser
    // stores 5 as unsigned and -5 as signed, so only the latter returns here.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // Compared before the cast: 9223372036854775807 passes, and one more is refused instead of
        // wrapping to a negative number.
        if (unsignedValue <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(unsignedValue);
        return Failure{QStringLiteral("the integer is too large")};
    }
    if (value.is_number_float()) {
        // A whole number written with a fraction ("3.0") still names that integer.
        const double number = value.get<double>();
        // The bounds are -2^63, which is included, and 2^63, which is not. The largest int64 has
        // no exact double and would round up to 2^63, so a "<=" would let an overflowing cast
        // through. A value such as 3.5 fails the trunc test.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9.2233720368547758e18
            && number < 9.2233720368547758e18)
            return std::int64_t(number);
        return Failure{QStringLiteral("expected an integer, found %1").arg(number)};
    }
    return Failure{QStringLiteral("expected an integer, found %1").arg(recorddetail::describe(value))};
}

Result<bool, QString> JsonCodec<bool>::fromJson(const nlohmann::json &value)
{
    // The numbers 0 and 1 are refused, unlike in the column codec, since JSON has booleans of its
    // own.
    if (!value.is_boolean())
        return Failure{QStringLiteral("expected a boolean, found %1").arg(recorddetail::describe(value))};
    return value.get<bool>();
}

Result<QByteArray, QString> JsonCodec<QByteArray>::fromJson(const nlohmann::json &value)
{
    auto text = JsonCodec<QString>::fromJson(value);
    if (!text)
        return Failure{text.error()};
    // Without the abort option Qt would skip invalid characters and return bytes decoded from what
    // is left.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Failure{QStringLiteral("the text is not base64")};
    return *decoded;
}

// ---- column scalars ----

Result<QString, QString> SqlCodec<QString>::fromSql(const Statement &row, int index)
{
    if (row.columnType(index) != SQLITE_TEXT)
        return Failure{expected("text", row.columnType(index))};
    return row.columnText(index);
}

Result<SqlValue, QString> SqlCodec<double>::toSql(double value)
{
    // SQLite would store a NaN as NULL, and strict decoding would then fail every
    // later fetch of the table, so such a number never reaches the file.
    if (!std::isfinite(value))
        return Failure{QStringLiteral("a number that is not finite cannot be stored")};
    return SqlValue(value);
}

Result<double, QString> SqlCodec<double>::fromSql(const Statement &row, int index)
{
    const int type = row.columnType(index);
    // An integer cell is accepted and widened, so a stored 12 reads as 12.0.
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
        return row.columnDouble(index);
    return Failure{expected("a number", type)};
}

Result<std::int64_t, QString> SqlCodec<std::int64_t>::fromSql(const Statement &row, int index)
{
    const int type = row.columnType(index);
    if (type == SQLITE_INTEGER)
        return row.columnInt64(index);
    if (type == SQLITE_FLOAT) {
        const double number = row.columnDouble(index);
        // The same range as for JSON integers. No separate finiteness test is needed: NaN is
        // unequal to itself, and the bounds shut out both infinities.
        if (std::trunc(number) == number && number >= -9.2233720368547758e18 && number < 9.2233720368547758e18)
            return std::int64_t(number);
        return Failure{QStringLiteral("expected an integer, found %1").arg(number)};
    }
    return Failure{expected("an integer", type)};
}

Result<bool, QString> SqlCodec<bool>::fromSql(const Statement &row, int index)
{
    const int type = row.columnType(index);
    // SQLite has no boolean storage class, so truth is kept as an integer; any value other than 0
    // reads as true.
    if (type == SQLITE_INTEGER)
        return row.columnInt64(index) != 0;
    return Failure{expected("0 or 1", type)};
}

Result<QByteArray, QString> SqlCodec<QByteArray>::fromSql(const Statement &row, int index)
{
    const int type = row.columnType(index);
    // Text is refused even though SQLite could hand over its bytes, so a wrongly typed cell shows
    // up as an error.
    if (type == SQLITE_BLOB)
        return row.columnBlob(index);
    return Failure{expected("a blob", type)};
}

} // namespace quillora
