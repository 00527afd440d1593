/*
 * Maps each model size to its variant name and its user-facing texts, and remembers the chosen
 * size. The choice is stored as the variant name, not the enum's number, so reordering Size does
 * not change what a saved setting means.
 */
#include "transcription/whispermodel.h"

#include <QSettings>

namespace quillora {
namespace {

const QString settingsKey = QStringLiteral("whisperModel");

} // namespace

std::optional<WhisperModel> WhisperModel::fromRawValue(const QString &rawValue)
{
    // Searches by calling rawValue() on each size, so the names are written in one place. A new
    // size is found only if it is also in allSizes; the comparison is case-sensitive.
    for (Size size : allSizes) {
        if (WhisperModel(size).rawValue() == rawValue)
            return WhisperModel(size);
    }
    return std::nullopt;
}

WhisperModel WhisperModel::loadSaved()
{
    const QVariant stored = QSettings().value(settingsKey);
    // An absent setting gives an invalid QVariant, which fails this test as any non-text value
    // does, before toString() could convert a number to text.
    if (stored.typeId() != QMetaType::QString)
        return Size::Small;
    return fromRawValue(stored.toString()).value_or(Size::Small);
}

void WhisperModel::save(WhisperModel model)
{
    QSettings().setValue(settingsKey, model.rawValue());
}

QString WhisperModel::rawValue() const
{
    // These names are also what save() writes. Changing one makes settings saved under the old
    // name load as Small.
    switch (m_size) {
    case Size::Small:
        return QStringLiteral("openai_whisper-small");
    case Size::Medium:
        return QStringLiteral("openai_whisper-medium");
    case Size::Large:
        return QStringLiteral("openai_whisper-large-v3_turbo");
    }
    return {};
}

QString WhisperModel::displayName() const
{
    switch (m_size) {
    case Size::Small:
        return QStringLiteral("Fast");
    case Size::Medium:
        return QStringLiteral("Balanced");
    case Size::Large:
        return QStringLiteral("High Quality");
    }
    return {};
}

QString WhisperModel::sizeLabel() const
{
    switch (m_size) {
    // What the hub's files of each model take, as downloaded and stored: the float32
    // weights of small and medium, the float16 ones of large-v3-turbo, and their
    // tokenizer and configuration files.
    case Size::Small:
        return QStringLiteral("~970 MB");
    case Size::Medium:
        return QStringLiteral("~3.1 GB");
    case Size::Large:
        return QStringLiteral("~1.6 GB");
    }
    return {};
}

QString WhisperModel::summary() const
{
    switch (m_size) {
    case Size::Small:
        return QStringLiteral("Quickest, weakest on technical terms and proper nouns.");
    case Size::Medium:
        return QStringLiteral("Good balance of accuracy and download size.");
    case Size::Large:
        return QStringLiteral("Best accuracy. Recommended for lectures, interviews, technical content.");
    }
    return {};
}

} // namespace quillora
