#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

namespace quillora::test {

// Checks a JSON document against a JSON Schema written with the keywords the request
// definitions under tests/fixtures/providers use: type, enum, required, properties,
// additionalProperties (true or false), items, minItems, minLength, minimum, pattern,
// oneOf and "#/$defs/..." references. A keyword outside these fails the check rather
// than passing unread. Returns one line per violation, each naming where it is.
QStringList schemaViolations(const nlohmann::json &schema, const nlohmann::json &document);

// The schema stored under tests/fixtures (a relative path), read and parsed.
nlohmann::json fixtureSchema(const QString &relative);

} // namespace quillora::test
