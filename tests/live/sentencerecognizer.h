#pragma once

#include "transcription/whisperrecognizer.h"

#include <memory>
#include <vector>

namespace quillora::test {

// A speech model that hears the same sentence in every window it is given, for the
// transcription service to load as it would the real one.
class SentenceRecognizer final : public WhisperRecognizer {
public:
    Result<std::vector<RecognitionResult>, RecognizerError> transcribeFile(const QString &, const DecodingOptions &,
                                                                           const ProgressCallback &,
                                                                           const CancelCheck &) override
    {
        return Failure{RecognizerError{RecognizerError::Kind::Unavailable, {}}};
    }
    Result<std::vector<RecognitionResult>, RecognizerError> transcribeSamples(std::span<const float> samples,
                                                                              const DecodingOptions &) override
    {
        windowSizes.push_back(samples.size());
        return std::vector<RecognitionResult>{{{{0.f, 5.f, QStringLiteral(" The budget vote is on ")}}}};
    }
    std::vector<size_t> windowSizes;
};

class SentenceRecognizerFactory final : public WhisperRecognizerFactory {
public:
    QCoro::Task<RecognizerCreation> create(QString, ModelLoadControl) override { co_return RecognizerCreation(recognizer); }
    std::shared_ptr<SentenceRecognizer> recognizer = std::make_shared<SentenceRecognizer>();
};

} // namespace quillora::test
