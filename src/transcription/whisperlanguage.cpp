/*
 * Converts a language choice between its stored JSON and the forms used for identity, display and
 * recognition. Saving goes through toJson() into QSettings, and loading reads the same key back
 * through fromJson(), so the two must agree on key names and shape. The kind decides which fields
 * count: automatic carries none, other only a code, named both a code and a display name.
 */
#include "transcription/whisperlanguage.h"

#include <QSettings>

#include <nlohmann/json.hpp>

namespace quillora {
namespace {

const QString languageSettingsKey = QStringLiteral("whisperLanguage");

using Json = nlohmann::json;

// A required text field of a case's payload object.
Result<QString, QString> payloadText(const Json &payload, const char *caseKey, const char *field)
{
    // The error names both the case and the field: a "named" object without a code gives “named”
    // has no “code”. A field holding null is found here and then refused as not being text.
    const auto found = payload.find(field);
    if (found == payload.end())
        return Failure{QStringLiteral("“%1” has no “%2”.").arg(QLatin1String(caseKey), QLatin1String(field))};
    if (!found->is_string())
        return Failure{QStringLiteral("“%1.%2” is not a text.").arg(QLatin1String(caseKey), QLatin1String(field))};
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

const QList<WhisperLanguage> &WhisperLanguage::presets()
{
    // Built once, on the first call, and returned by reference afterwards. The codes are already
    // lower case, which lets recognizerLanguageCode() pass them on unchanged.
    static const QList<WhisperLanguage> list{
        automatic(),
        named(QStringLiteral("en"), QStringLiteral("English")),
        named(QStringLiteral("es"), QStringLiteral("Spanish")),
        named(QStringLiteral("zh"), QStringLiteral("Mandarin")),
        named(QStringLiteral("ja"), QStringLiteral("Japanese")),
        named(QStringLiteral("ko"), QStringLiteral("Korean")),
        named(QStringLiteral("hi"), QStringLiteral("Hindi")),
        named(QStringLiteral("ur"), QStringLiteral("Urdu")),
        named(QStringLiteral("ar"), QStringLiteral("Arabic")),
        named(QStringLiteral("fr"), QStringLiteral("French")),
        named(QStringLiteral("de"), QStringLiteral("German")),
        named(QStringLiteral("pt"), QStringLiteral("Portuguese")),
        named(QStringLiteral("ru"), QStringLiteral("Russian")),
        named(QStringLiteral("vi"), QStringLiteral("Vietnamese")),
        named(QStringLiteral("id"), QStringLiteral("Indonesian")),
        named(QStringLiteral("ms"), QStringLiteral("Malay")),
    };
    return list;
}

Result<WhisperLanguage, QString> WhisperLanguage::fromJson(const QByteArray &json)
{
    // With exceptions off, malformed or empty input yields a discarded value instead of a throw.
    // It has to be tested before is_object(), which would also be false and give the wrong
    // message.
    const Json root = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded())
        return Failure{QStringLiteral("The stored language is not valid JSON.")};
    if (!root.is_object())
        return Failure{QStringLiteral("The stored language is not a JSON object.")};

    static constexpr const char *caseKeys[] = {"auto", "named", "other"};
    const char *caseKey = nullptr;
    int present = 0;
    // Counts the known keys so that ambiguous input is refused: {"auto":{},"other":{"code":"TL"}}
    // gives 2, while {"x":1} gives 0 and leaves caseKey null. The check below therefore also
    // guards each later use of caseKey.
    for (const char *key : caseKeys) {
        if (root.contains(key)) {
            caseKey = key;
            ++present;
        }
    }
    if (present != 1)
        return Failure{QStringLiteral("Invalid number of keys found, expected one.")};

    const Json &payload = root.at(caseKey);
    if (!payload.is_object())
        return Failure{QStringLiteral("“%1” does not hold an object.").arg(QLatin1String(caseKey))};

    // The string_view compares the text; == on two char pointers would compare addresses. Fields
    // inside an "auto" object are ignored.
    if (std::string_view(caseKey) == "auto")
        return automatic();
    auto code = payloadText(payload, caseKey, "code");
    if (!code)
        return Failure{code.error()};
    // Returns before displayName is read, so "other" neither needs nor keeps one.
    if (std::string_view(caseKey) == "other")
        return other(code.value());
    auto displayName = payloadText(payload, caseKey, "displayName");
    if (!displayName)
        return Failure{displayName.error()};
    return named(code.value(), displayName.value());
}

Result<QByteArray, QString> WhisperLanguage::toJson() const
{
    // Keys in field order, as the settings have always been written.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    // For Auto the payload stays an empty object, written as {"auto":{}}. It must not become null,
    // because fromJson() accepts only an object there.
    if (m_kind != Kind::Auto)
        payload["code"] = m_code.toStdString();
    if (m_kind == Kind::Named)
        payload["displayName"] = m_displayName.toStdString();
    nlohmann::ordered_json root;
    switch (m_kind) {
    case Kind::Auto:
        root["auto"] = payload;
        break;
    case Kind::Named:
        root["named"] = payload;
        break;
    case Kind::Other:
        root["other"] = payload;
        break;
    }
    // dump() throws on text that is not valid UTF-8; catching it here turns that into a Failure
    // for save() to see.
    try {
        return QByteArray::fromStdString(root.dump());
    } catch (const nlohmann::json::exception &error) {
        return Failure{QString::fromUtf8(error.what())};
    }
}

WhisperLanguage WhisperLanguage::loadSaved()
{
    const QVariant stored = QSettings().value(languageSettingsKey);
    if (!stored.isValid())
        return automatic();
    // A value of another type fails in decoding: a stored number 5 becomes the text "5", which is
    // valid JSON but no object, so the result is automatic.
    return fromJson(stored.toByteArray()).valueOr(automatic());
}

void WhisperLanguage::save(const WhisperLanguage &language)
{
    // On failure the error is dropped and the previously stored choice stays.
    if (auto json = language.toJson())
        QSettings().setValue(languageSettingsKey, json.value());
}

QString WhisperLanguage::id() const
{
    switch (m_kind) {
    case Kind::Auto:
        return QStringLiteral("auto");
    case Kind::Named:
        return m_code;
    case Kind::Other:
        // The prefix keeps a typed code apart from a preset: other("en") has the id "other:en",
        // the English preset "en".
        return QStringLiteral("other:") + m_code;
    }
    return {};
}

QString WhisperLanguage::label() const
{
    switch (m_kind) {
    case Kind::Auto:
        return QStringLiteral("Auto-detect");
    case Kind::Named:
        return m_displayName;
    case Kind::Other:
        return QStringLiteral("Other (%1)").arg(m_code);
    }
    return {};
}

std::optional<QString> WhisperLanguage::recognizerLanguageCode() const
{
    switch (m_kind) {
    case Kind::Auto:
        return std::nullopt;
    case Kind::Named:
        return m_code;
    case Kind::Other:
        // Only the recogniser's copy is lower-cased. A typed "TL" is sent as "tl", while code(),
        // id() and label() keep "TL".
        return m_code.toLower();
    }
    return std::nullopt;
}

} // namespace quillora
