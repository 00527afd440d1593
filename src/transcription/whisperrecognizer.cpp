/*
 * Holds the process-wide recogniser factory behind a mutex, and supplies the one-by-one fallback
 * for transcribing a batch of windows.
 */
#include "transcription/whisperrecognizer.h"

#include <QMutex>
#include <QMutexLocker>

namespace quillora {
namespace {

// Stands in until start-up installs the real factory, so a build or a test without
// one reports a clear failure instead of crashing.
class UnavailableRecognizerFactory final : public WhisperRecognizerFactory {
public:
    QCoro::Task<RecognizerCreation> create(QString variantName, ModelLoadControl) override
    {
        co_return Failure{RecognizerError{RecognizerError::Kind::Unavailable, variantName}};
    }
};

QMutex &sharedFactoryMutex()
{
    // Built on first use, so the lock and the slot work even when called during static
    // initialisation.
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<WhisperRecognizerFactory> &sharedFactorySlot()
{
    static std::shared_ptr<WhisperRecognizerFactory> factory = std::make_shared<UnavailableRecognizerFactory>();
    return factory;
}

} // namespace

Result<std::vector<RecognitionResult>, RecognizerError>
WhisperRecognizer::transcribeWindows(std::span<const std::vector<float>> windows, const DecodingOptions &options)
{
    std::vector<RecognitionResult> results;
    for (const std::vector<float> &window : windows) {
        auto run = transcribeSamples(window, options);
        // The first failing window ends the batch, and results of earlier windows are dropped.
        if (!run)
            return Failure{run.error()};
        // Keeps one result per window: two results with 2 and 1 segments become one with 3, and
        // none becomes an empty result, so positions still match the input.
        RecognitionResult joined;
        for (RecognitionResult &result : run.value())
            for (RecognizedSegment &segment : result.segments)
                joined.segments.push_back(std::move(segment));
        results.push_back(std::move(joined));
    }
    return results;
}

std::shared_ptr<WhisperRecognizerFactory> WhisperRecognizerFactory::shared()
{
    QMutexLocker lock(&sharedFactoryMutex());
    // The pointer is copied under the lock, so a caller's factory stays alive even if another is
    // installed meanwhile.
    return sharedFactorySlot();
}

void WhisperRecognizerFactory::installShared(std::shared_ptr<WhisperRecognizerFactory> factory)
{
    QMutexLocker lock(&sharedFactoryMutex());
    // This may destroy the old factory while the lock is held, so its destructor must not call
    // shared(): the mutex is not recursive.
    sharedFactorySlot() = std::move(factory);
}

} // namespace quillora
