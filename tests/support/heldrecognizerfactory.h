#pragma once

#include "transcription/whisperrecognizer.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <atomic>
#include <memory>

namespace quillora::test {

// Whisper models the test lets finish loading when it chooses: every creation waits
// until the test releases them all, then fails as a build without a recogniser
// does, or, released with `releaseLoaded`, succeeds with a recogniser that hears
// nothing. Creations after the release end at once in the same way. The test may
// report download progress and read whether the service asked to stop.
class HeldRecognizerFactory final : public WhisperRecognizerFactory {
public:
    HeldRecognizerFactory() { m_release.start(); }

    QCoro::Task<RecognizerCreation> create(QString variantName, ModelLoadControl control) override
    {
        ++m_creations;
        m_control = control;
        const QFuture<void> released = m_release.future();
        co_await released;
        if (m_loads)
            co_return std::shared_ptr<WhisperRecognizer>(std::make_shared<SilentRecognizer>());
        co_return Failure{RecognizerError{RecognizerError::Kind::Unavailable, QStringLiteral("no model here")}};
    }

    void release() { m_release.finish(); }
    void releaseLoaded()
    {
        m_loads = true;
        m_release.finish();
    }
    // How many loads were started.
    int creations() const { return m_creations; }
    // As the download thread does, for the latest creation.
    void reportDownload(double fraction) const
    {
        if (m_control.progress)
            m_control.progress(fraction);
    }
    bool cancelAsked() const { return m_control.isCancelled && m_control.isCancelled(); }

private:
    class SilentRecognizer final : public WhisperRecognizer {
    public:
        Result<std::vector<RecognitionResult>, RecognizerError>
        transcribeFile(const QString &, const DecodingOptions &, const ProgressCallback &,
                       const CancelCheck &) override
        {
            return std::vector<RecognitionResult>{};
        }
        Result<std::vector<RecognitionResult>, RecognizerError> transcribeSamples(std::span<const float>,
                                                                                  const DecodingOptions &) override
        {
            return std::vector<RecognitionResult>{};
        }
    };

    QPromise<void> m_release;
    std::atomic<bool> m_loads = false;
    int m_creations = 0;
    ModelLoadControl m_control;
};

} // namespace quillora::test
