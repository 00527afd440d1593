#pragma once

#include "store/sqlvalue.h"
#include "store/statement.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string_view>

// How one stored value travels in a pack's row objects.
namespace quillora::QuilloraPack {

// The JSON form of one column of the statement's current row: INTEGER as a 64-bit
// integer, REAL as a number, TEXT as a string (its bytes as stored; the writer
// replaces invalid UTF-8), BLOB as {"$b64": Base64}, NULL as null.
nlohmann::json encodeColumn(const Statement &row, int column);

// The value a pack's JSON binds as. A number with a fraction or an exponent is
// REAL, any other number INTEGER (REAL when it lies beyond the signed 64-bit
// range); true and false are 1 and 0; {"$b64": valid Base64} is a BLOB; any other
// object and any array are NULL.
SqlValue decodeValue(const nlohmann::json &value);

// Standard padded Base64: a length that is a multiple of 4, the standard alphabet,
// and "=" only as the last one or two characters.
bool isValidBase64(std::string_view text);
std::string toBase64(const QByteArray &bytes);
// The bytes of `text`, or nothing when it is not valid standard Base64.
std::optional<QByteArray> fromBase64(std::string_view text);

// The manifest as compact UTF-8 JSON; invalid UTF-8 in a string becomes U+FFFD.
std::string dumpManifest(const nlohmann::json &manifest);

} // namespace quillora::QuilloraPack
