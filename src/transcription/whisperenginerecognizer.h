#pragma once

#include "whisper/whispermodel.h"
#include "whisper/whispersession.h"

#include <transcription/whisperrecognizer.h>

#include <QString>

#include <memory>
#include <optional>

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
    // The windows' decoder steps taken together, so a step reads the weights once.
    Result<std::vector<RecognitionResult>, RecognizerError> transcribeWindows(std::span<const std::vector<float>> windows,
                                                                             const DecodingOptions &options) override;

    // The engine's options for the interface's; exposed so the mapping can be checked.
    static whisper::DecodingOptions engineOptions(const DecodingOptions &options);

private:
    Result<std::vector<RecognitionResult>, RecognizerError> run(std::span<const float> samples,
                                                                const DecodingOptions &options,
                                                                const ProgressCallback &progress,
                                                                const CancelCheck &isCancelled);
    static std::optional<RecognizerError> unsupported(const DecodingOptions &options);
    static RecognitionResult resultOf(const whisper::TranscriptionOutput &output);

    std::shared_ptr<const whisper::WhisperModel> m_model;
    std::shared_ptr<ml::ThreadPool> m_pool;
};

} // namespace quillora
