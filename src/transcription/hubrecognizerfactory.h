#pragma once

#include "transcription/whisperrecognizer.h"

#include <QString>

#include <optional>

namespace quillora {

// The production recogniser factory: a variant missing from its folder under the
// Whisper model folder is first fetched from the model hub (the download is part of
// the load), then the folder is loaded into Quillora's Whisper engine. A variant whose
// folder is complete loads without any request.
class HubRecognizerFactory final : public WhisperRecognizerFactory {
public:
    // `modelsFolder` empty: whisperModelsDirectory(), looked up at each creation.
    explicit HubRecognizerFactory(QString modelsFolder = {});

    QCoro::Task<RecognizerCreation> create(QString variantName, ModelLoadControl control) override;

    // The hub repository that holds a variant ("openai_whisper-small" →
    // "openai/whisper-small"); none for a name that is not a known variant.
    static std::optional<QString> repositoryOf(const QString &variantName);

private:
    QString m_modelsFolder;
};

} // namespace quillora
