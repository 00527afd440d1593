/*
 * Converts single column values between SQLite and JSON, and writes the finished manifest as text.
 * encodeColumn and decodeValue are the two directions; blobs pass through the Base64 helpers and
 * travel as a one-member object, which keeps them distinct from text. Text is put into the JSON
 * unchecked, so it must be written out with dumpManifest, which copes with invalid UTF-8.
 */
#include "export/pack/packvalue.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>

namespace quillora::QuilloraPack {
namespace {

bool isBase64Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

nlohmann::json encodeColumn(const Statement &row, int column)
{
    switch (row.columnType(column)) {
    case SQLITE_INTEGER:
        return row.columnInt64(column);
    case SQLITE_FLOAT:
        return row.columnDouble(column);
    case SQLITE_TEXT: {
        // The stored bytes, not a QString: that would already have replaced what
        // is not UTF-8, and the writer's replacement is the one documented.
        const QByteArray bytes = row.columnBlob(column);
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    case SQLITE_BLOB:
        return nlohmann::json{{"$b64", toBase64(row.columnBlob(column))}};
    default:
        return nullptr;
    }
}

SqlValue decodeValue(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return std::int64_t(value.get<bool>() ? 1 : 0);
    case nlohmann::json::value_t::number_integer:
        return value.get<std::int64_t>();
    // The JSON parser gives non-negative integers this type, so an ordinary 5 arrives here and not
    // in the signed case. 9223372036854775807 still fits as an integer; 9223372036854775808
    // becomes a double, which may lose its low digits.
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return double(number);
        return std::int64_t(number);
    }
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case nlohmann::json::value_t::object: {
        const auto found = value.find("$b64");
        if (found == value.end() || !found->is_string())
            return nullptr;
        if (auto bytes = fromBase64(found->get_ref<const std::string &>()))
            return *bytes;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

bool isValidBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return false;
    // Only trailing "=" signs are exempt from the letter check. "QQ==" has padding 2 and checks
    // two letters, while "Q===" also has padding 2 and fails on its second character. The length
    // is a multiple of 4, so the subtraction below cannot wrap; empty text passes.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Letter(text[i]))
            return false;
    }
    return true;
}

std::string toBase64(const QByteArray &bytes) { return bytes.toBase64().toStdString(); }

std::optional<QByteArray> fromBase64(std::string_view text)
{
    // The strict check comes first, so the length and padding rules hold whatever the decoder
    // itself would accept.
    if (!isValidBase64(text))
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::string dumpManifest(const nlohmann::json &manifest)
{
    // The indent of -1 gives one compact line, and false leaves non-ASCII characters unescaped.
    // The library's default handler would throw on invalid UTF-8 instead of replacing it.
    return manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace quillora::QuilloraPack
