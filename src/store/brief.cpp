#include "store/brief.h"

#include "store/timestampseconds.h"

namespace quillora {
namespace {

// The one way an element fails: it is not a JSON object at all.
QString notAnObject(const nlohmann::json &value)
{
    return QStringLiteral("expected an object, found %1").arg(recorddetail::describe(value));
}

// Keys match exactly; a value of another kind counts as missing, and nothing is
// converted (a number for a text field gives the default, not its digits).
std::optional<QString> textField(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get_ref<const std::string &>());
}

QString textField(const nlohmann::json &object, const char *key, const QString &fallback)
{
    return textField(object, key).value_or(fallback);
}

// A number as it is, or a clock text such as "1:30"; anything else is absent.
std::optional<double> timestampField(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (found->is_number())
        return found->get<double>();
    if (found->is_string())
        return parseTimestampSeconds(QString::fromStdString(found->get_ref<const std::string &>()));
    return std::nullopt;
}

// A list of a reply that does not decode is dropped on its own.
template <typename List>
List listOrEmpty(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    auto list = JsonCodec<List>::fromJson(*found);
    return list ? std::move(*list) : List{};
}

} // namespace

Result<BriefClaim, QString> JsonCodec<BriefClaim>::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return Failure{notAnObject(value)};
    return BriefClaim{textField(value, "text", {}), textField(value, "type", QStringLiteral("factual")),
                      timestampField(value, "timestampSeconds")};
}

Result<BriefQuote, QString> JsonCodec<BriefQuote>::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return Failure{notAnObject(value)};
    return BriefQuote{textField(value, "text", {}), textField(value, "speaker"), timestampField(value, "timestampSeconds")};
}

Result<BriefEntity, QString> JsonCodec<BriefEntity>::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return Failure{notAnObject(value)};
    return BriefEntity{textField(value, "name", {}), textField(value, "type", QStringLiteral("unknown")),
                       textField(value, "context"), timestampField(value, "timestampSeconds")};
}

Result<Flashcard, QString> JsonCodec<Flashcard>::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return Failure{notAnObject(value)};
    return Flashcard{textField(value, "question", {}), textField(value, "answer", {})};
}

Result<SegmentExtraction, QString> JsonCodec<SegmentExtraction>::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return Failure{notAnObject(value)};
    return SegmentExtraction{
        listOrEmpty<std::vector<BriefClaim>>(value, "claims"),
        listOrEmpty<std::vector<BriefQuote>>(value, "quotes"),
        listOrEmpty<std::vector<BriefEntity>>(value, "entities"),
        listOrEmpty<QStringList>(value, "openQuestions"),
    };
}

} // namespace quillora
