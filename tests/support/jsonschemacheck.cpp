/*
 * Walks a JSON value and its schema side by side and gathers a line of text for each mismatch. A
 * mismatch in the document is collected and the walk goes on, while a schema that cannot be read
 * throws. The walk calls itself for references, array items and object members, extending the path
 * that each line starts with. References are looked up in the root schema, whichever part is being
 * checked.
 */
#include "support/jsonschemacheck.h"

#include "support/temphome.h"

#include <QFile>
#include <QRegularExpression>

#include <set>
#include <stdexcept>
#include <string>

namespace quillora::test {

namespace {

using nlohmann::json;

bool hasType(const json &value, const std::string &type)
{
    if (type == "object")
        return value.is_object();
    if (type == "array")
        return value.is_array();
    if (type == "string")
        return value.is_string();
    if (type == "boolean")
        return value.is_boolean();
    if (type == "null")
        return value.is_null();
    // A float with no fraction counts as an integer too: 3.0 passes and 3.5 does not.
    if (type == "integer")
        return value.is_number_integer() || (value.is_number_float() && value.get<double>() == static_cast<long long>(value.get<double>()));
    if (type == "number")
        return value.is_number();
    throw std::invalid_argument("unknown schema type " + type);
}

// Keeps a reference to the root schema, so that must outlive the checker. Violations add up over
// calls to check() on the same object.
class Checker {
public:
    explicit Checker(const json &root) : m_root(root) {}

    void check(const json &schema, const json &value, const std::string &where)
    {
        static const std::set<std::string> known = {"$comment", "$defs", "$ref", "type", "enum", "required",
                                                    "properties", "additionalProperties", "items", "minItems",
                                                    "minLength", "minimum", "pattern", "oneOf"};
        // Runs before the value is looked at, so an unread keyword throws even where the value
        // would pass. Only schemas the walk reaches are examined: the items of an empty array are
        // not.
        for (const auto &[keyword, _] : schema.items()) {
            if (!known.contains(keyword))
                throw std::invalid_argument("schema keyword " + keyword + " is not read by this check");
        }
        // The referenced definition takes the place of this schema, so keywords beside "$ref" have
        // no effect.
        if (schema.contains("$ref")) {
            check(resolved(schema["$ref"].get<std::string>()), value, where);
            return;
        }
        if (schema.contains("type")) {
            const json &type = schema["type"];
            bool matches = false;
            // A single type name is wrapped in an array, so "string" and ["string", "null"] go
            // through the same loop and one match is enough.
            for (const json &one : type.is_array() ? type : json::array({type}))
                matches = matches || hasType(value, one.get<std::string>());
            if (!matches) {
                fail(where, "is " + std::string(value.type_name()) + ", not " + type.dump());
                // Stops here so that a value of the wrong type yields one violation, not more from
                // keywords meant for another type.
                return;
            }
        }
        if (schema.contains("enum")) {
            bool listed = false;
            for (const json &one : schema["enum"])
                listed = listed || one == value;
            if (!listed)
                fail(where, value.dump() + " is not one of " + schema["enum"].dump());
        }
        if (schema.contains("oneOf")) {
            int matching = 0;
            for (const json &one : schema["oneOf"]) {
                // Each form gets a checker of its own, so the violations of forms that do not fit
                // stay out of this result. Only the number of forms without violations matters: 0
                // and 2 both fail.
                Checker alone(m_root);
                alone.check(one, value, where);
                matching += alone.m_violations.isEmpty() ? 1 : 0;
            }
            if (matching != 1)
                fail(where, "matches " + std::to_string(matching) + " of the forms it may take, not one");
        }
        if (value.is_object())
            checkObject(schema, value, where);
        if (value.is_array()) {
            if (schema.contains("minItems") && value.size() < schema["minItems"].get<size_t>())
                fail(where, "has fewer than " + schema["minItems"].dump() + " items");
            if (schema.contains("items")) {
                for (size_t i = 0; i < value.size(); ++i)
                    check(schema["items"], value[i], where + "[" + std::to_string(i) + "]");
            }
        }
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            if (schema.contains("minLength") && text.size() < schema["minLength"].get<size_t>())
                fail(where, "is shorter than " + schema["minLength"].dump());
            if (schema.contains("pattern")) {
                const QRegularExpression pattern(QString::fromStdString(schema["pattern"].get<std::string>()));
                // The pattern may match anywhere in the text, so a schema that means the whole
                // string has to anchor it.
                if (!pattern.match(QString::fromStdString(text.substr(0, 200))).hasMatch())
                    fail(where, "does not match " + schema["pattern"].dump());
            }
        }
        if (value.is_number() && schema.contains("minimum") && value.get<double>() < schema["minimum"].get<double>())
            fail(where, "is below " + schema["minimum"].dump());
    }

    QStringList violations() const { return m_violations; }

private:
    void checkObject(const json &schema, const json &value, const std::string &where)
    {
        for (const json &name : schema.value("required", json::array())) {
            if (!value.contains(name.get<std::string>()))
                fail(where, "lacks " + name.get<std::string>());
        }
        // Without "properties" each member counts as unknown, which is a violation only when
        // "additionalProperties" is false.
        const json properties = schema.value("properties", json::object());
        for (const auto &[name, member] : value.items()) {
            if (properties.contains(name))
                check(properties[name], member, where + "." + name);
            else if (schema.contains("additionalProperties") && !schema["additionalProperties"].get<bool>())
                fail(where, "has " + name + ", which the definition does not know");
        }
    }

    const json &resolved(const std::string &reference) const
    {
        const std::string prefix = "#/$defs/";
        if (reference.rfind(prefix, 0) != 0)
            throw std::invalid_argument("only #/$defs/ references are read: " + reference);
        // "#/$defs/message" looks up "message"; at() throws when there is no such definition.
        return m_root.at("$defs").at(reference.substr(prefix.size()));
    }

    void fail(const std::string &where, const std::string &what)
    {
        // The path is empty at the root and grows as in ".messages[0].role".
        m_violations << QString::fromStdString((where.empty() ? std::string("the document") : where) + " " + what);
    }

    const json &m_root;
    QStringList m_violations;
};

} // namespace

QStringList schemaViolations(const nlohmann::json &schema, const nlohmann::json &document)
{
    Checker checker(schema);
    // The schema is passed both as the root for references and as the first schema to apply.
    checker.check(schema, document, "");
    return checker.violations();
}

nlohmann::json fixtureSchema(const QString &relative)
{
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no schema at " + relative.toStdString());
    // Malformed JSON throws from parse(), so a broken fixture is not taken for an empty schema.
    return nlohmann::json::parse(file.readAll().toStdString());
}

} // namespace quillora::test
