/*
 * Keeps the engine choice in QSettings as the text rawValue gives, which migrateSetting writes and
 * loadSaved compares against.
 */
#include "transcription/transcriptionengine.h"

#include <QSettings>

namespace quillora {
namespace {

const QString engineSettingsKey = QStringLiteral("transcriptionEngine");

} // namespace

QString TranscriptionEngine::rawValue() const
{
    switch (m_kind) {
    case Kind::Parakeet:
        return QStringLiteral("parakeet");
    case Kind::Whisper:
        return QStringLiteral("whisper");
    }
    // Reached only when m_kind holds no named enumerator; the result is a null string.
    return {};
}

TranscriptionEngine TranscriptionEngine::loadSaved()
{
    const QVariant stored = QSettings().value(engineSettingsKey);
    const TranscriptionEngine parakeet(Kind::Parakeet);
    // The match is case-sensitive, so a stored "Parakeet" falls through to Whisper.
    if (stored.typeId() == QMetaType::QString && stored.toString() == parakeet.rawValue())
        return parakeet;
    return Kind::Whisper;
}

void TranscriptionEngine::migrateSetting()
{
    QSettings settings;
    if (!settings.contains(engineSettingsKey))
        settings.setValue(engineSettingsKey, TranscriptionEngine(Kind::Whisper).rawValue());
}

} // namespace quillora
