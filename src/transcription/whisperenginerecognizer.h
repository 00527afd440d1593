#pragma once

#include "whisper/whispermodel.h"
#include "whisper/whispersession.h"

#include <transcription/whisperrecognizer.h>

#include <QString>

#include <memory>

namespace quillora::ml {
class ThreadPool;
}

namespace quillora {

// The recogniser interface on Quillora's own Whisper engine: one model folder
// loaded once, and a fresh session per call, so a file and live-stream windows
// can run on the same weights at the same time.
class WhisperEngineRecognizer : public WhisperRecognizer {
public:
    // Loads the variant in `folder` (config.json, tokenizer, model.safetensors).
    static Result<std::shared_ptr<WhisperEngineRecognizer>, RecognizerError> loadFolder(const QString &folder);

    WhisperEngineRecognizer(std::shared_ptr<const whisper::WhisperModel> model, std::shared_ptr<ml::ThreadPool> pool);

    Result<std::vector<RecognitionResult>, RecognizerError>
    transcribeFile(const QString &path, const DecodingOptions &options, const ProgressCallback &progress,
                   const CancelCheck &isCancelled) override;
    Result<std::vector<RecognitionResult>, RecognizerError> transcribeSamples(std::span<const float> samples,
                                                                             const DecodingOptions &options) override;

    // The engine's options for the interface's; exposed so the mapping can be checked.
    static whisper::DecodingOptions engineOptions(const DecodingOptions &options);

private:
    Result<std::vector<RecognitionResult>, RecognizerError> run(std::span<const float> samples,
                                                                const DecodingOptions &options,
                                                                const ProgressCallback &progress,
                                                                const CancelCheck &isCancelled);

    std::shared_ptr<const whisper::WhisperModel> m_model;
    std::shared_ptr<ml::ThreadPool> m_pool;
};

} // namespace quillora
