#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace quillora {

// The spoken language the recogniser is told to expect, or automatic detection.
// Stored under "whisperLanguage" as its JSON form, e.g. {"named":{"code":"en",
// "displayName":"English"}}, {"other":{"code":"TL"}} or {"auto":{}}.
class WhisperLanguage {
public:
    enum class Kind {
        Auto,
        Named, // one of the presets: an ISO 639-1 code and its English name
        Other, // a code as the user typed it
    };

    static WhisperLanguage automatic() { return WhisperLanguage(Kind::Auto, {}, {}); }
    static WhisperLanguage named(QString code, QString displayName)
    {
        return WhisperLanguage(Kind::Named, std::move(code), std::move(displayName));
    }
    static WhisperLanguage other(QString code) { return WhisperLanguage(Kind::Other, std::move(code), {}); }

    // What the settings page offers: automatic, then fifteen named languages.
    static const QList<WhisperLanguage> &presets();

    // Exactly one of the keys "auto", "named" and "other" (others are ignored), whose
    // value holds the case's fields.
    static Result<WhisperLanguage, QString> fromJson(const QByteArray &json);
    Result<QByteArray, QString> toJson() const;

    // The stored choice; nothing stored, or anything that does not decode, gives automatic.
    static WhisperLanguage loadSaved();
    // Stores nothing when the value cannot be encoded.
    static void save(const WhisperLanguage &language);

    Kind kind() const { return m_kind; }
    QString code() const { return m_code; }
    QString displayName() const { return m_displayName; }

    // "auto", the code, or "other:" + the code.
    QString id() const;
    // "Auto-detect", the display name, or "Other (<code>)".
    QString label() const;
    // The code handed to the recogniser: Named as is, Other lower-cased, Auto none.
    std::optional<QString> recognizerLanguageCode() const;

    friend bool operator==(const WhisperLanguage &, const WhisperLanguage &) = default;
    friend size_t qHash(const WhisperLanguage &language, size_t seed = 0)
    {
        return qHashMulti(seed, static_cast<int>(language.m_kind), language.m_code, language.m_displayName);
    }

private:
    WhisperLanguage(Kind kind, QString code, QString displayName)
        : m_kind(kind), m_code(std::move(code)), m_displayName(std::move(displayName))
    {
    }

    Kind m_kind;
    QString m_code;
    QString m_displayName;
};

} // namespace quillora
