#pragma once

// The real Whisper engine behind the live tabs' recogniser interface, at the small
// model's dimensions with random weights, off the GUI thread: what live streams cost
// the CPU in use. Two recognisers: one whose decoding is held to a typical window's
// token count, and the application's own, the transcription service with its live
// windows' options, left to decode as the random weights lead it.
#include "live/liverecognizer.h"
#include "tinywhispermodel.h"

#include "store/appdatabase.h"
#include "transcription/transcriptionservice.h"
#include "transcription/whisperenginerecognizer.h"

#include <whisper/whispermodel.h>
#include <whisper/whispersession.h>

#include <ml/threadpool.h>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <sched.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace quillora::bench {

constexpr int kDecodedTokens = 24;
constexpr int kEndOfText = 50257;

struct SmallEngine {
    QTemporaryDir folder;
    std::string path;
    std::shared_ptr<const whisper::WhisperModel> model;

    SmallEngine()
    {
        test::TinyWhisperSpec small;
        small.dModel = 768;
        small.heads = 12;
        small.encoderLayers = 12;
        small.decoderLayers = 12;
        small.ffn = 3072;
        small.dtype = ml::DType::F16;
        path = folder.filePath(QStringLiteral("small")).toStdString();
        if (!test::writeTinyWhisperModel(path, small))
            std::abort();
        auto loaded = whisper::WhisperModel::loadFolder(path, whisper::MatrixPrecision::Stored);
        if (!loaded)
            std::abort();
        model = loaded.value();
    }

    static SmallEngine &shared()
    {
        static SmallEngine engine;
        return engine;
    }
};

// The process confined to the first `cores` of the cores it may use, while this
// lives; 0 leaves it alone. Set on the GUI thread before any worker starts, so every
// thread made meanwhile inherits it.
class PinnedCores {
public:
    explicit PinnedCores(int cores)
    {
        sched_getaffinity(0, sizeof(m_before), &m_before);
        if (cores <= 0)
            return;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        sched_setaffinity(0, sizeof(pinned), &pinned);
        QThreadPool::globalInstance()->setMaxThreadCount(cores);
    }
    ~PinnedCores()
    {
        sched_setaffinity(0, sizeof(m_before), &m_before);
        QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    }
    PinnedCores(const PinnedCores &) = delete;
    PinnedCores &operator=(const PinnedCores &) = delete;

private:
    cpu_set_t m_before;
};

// A bench stream's windows start with this sample, which tells them apart in a batch.
inline float streamMark(int stream)
{
    return 0.001f * float(stream + 1);
}

// What the recogniser spent: the batches, their windows (counted by stream) and their wall time.
struct PassTimes {
    int batches = 0;
    int windows = 0;
    int withText = 0; // windows the thresholds took for speech
    double seconds = 0;
    std::map<float, int> windowsByMark;

    void add(const std::vector<std::vector<float>> &batch, const std::vector<std::optional<QString>> &texts,
             double batchSeconds)
    {
        ++batches;
        windows += int(batch.size());
        seconds += batchSeconds;
        for (const std::vector<float> &window : batch)
            ++windowsByMark[window.empty() ? 0.f : window.front()];
        for (const std::optional<QString> &text : texts)
            withText += text ? 1 : 0;
    }
    double secondsPerBatch() const { return batches ? seconds / batches : 0; }
    double windowsPerBatch() const { return batches ? double(windows) / batches : 0; }
    int windowsOf(int stream) const
    {
        const auto found = windowsByMark.find(streamMark(stream));
        return found == windowsByMark.end() ? 0 : found->second;
    }
};

// Decoding held to 24 tokens a window whatever the random weights say, the windows
// of a batch side by side, on the engine's own pool of every usable core.
class EngineRecognizer final : public LiveRecognizer {
public:
    explicit EngineRecognizer(bool shortWindowContext)
        : m_session(SmallEngine::shared().model, m_pool)
    {
        m_options.language = "en";
        m_options.withoutTimestamps = true;
        m_options.sampleLength = kDecodedTokens;
        m_options.temperatureFallbackCount = 0;
        m_options.suppressTokens = std::vector<int>{kEndOfText};
        m_options.compressionRatioThreshold.reset();
        m_options.logProbThreshold.reset();
        m_options.noSpeechThreshold.reset();
        m_options.shortWindowContext = shortWindowContext;
    }

    QCoro::Task<> ensureModelLoaded(QString) override { co_return; }
    QCoro::Task<std::vector<std::optional<QString>>> transcribeWindows(std::vector<std::vector<float>> windows) override
    {
        QElapsedTimer clock;
        clock.start();
        const auto batch = std::make_shared<std::vector<std::vector<float>>>(std::move(windows));
        QFuture<bool> pass = QtConcurrent::run([this, batch] {
            const std::vector<std::span<const float>> spans(batch->begin(), batch->end());
            return m_session.transcribeWindows(spans, m_options).ok();
        });
        const bool ok = co_await pass;
        std::vector<std::optional<QString>> texts(batch->size(),
                                                  ok ? std::optional(QStringLiteral("words")) : std::nullopt);
        times.add(*batch, texts, double(clock.nsecsElapsed()) / 1e9);
        co_return texts;
    }

    const SpeechModelStatus &modelStatus() const override { return m_status; }

    PassTimes times;

private:
    SpeechModelStatus m_status;
    ml::ThreadPool m_pool;
    whisper::WhisperSession m_session;
    whisper::DecodingOptions m_options;
};

// The application's recogniser: the transcription service, its live windows' options
// and the engine on a pool of `threads` (0: every usable core), timed batch by batch.
class ServiceEngine {
public:
    ServiceEngine(AppDatabase &db, size_t threads)
        : m_factory(std::make_shared<Factory>(std::make_shared<ml::ThreadPool>(threads))),
          m_service(db, m_factory),
          recognizer(std::make_shared<TimedRecognizer>(m_service))
    {
        QCoro::Task<> loading = m_service.loadModel(QStringLiteral("openai_whisper-small"));
        while (!m_service.isModelLoaded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    class TimedRecognizer final : public LiveRecognizer {
    public:
        explicit TimedRecognizer(TranscriptionService &service) : m_recognizer(service) {}
        QCoro::Task<> ensureModelLoaded(QString name) override { return m_recognizer.ensureModelLoaded(name); }
        QCoro::Task<std::vector<std::optional<QString>>> transcribeWindows(std::vector<std::vector<float>> windows) override
        {
            QElapsedTimer clock;
            clock.start();
            const std::vector<std::vector<float>> batch = windows;
            QCoro::Task<std::vector<std::optional<QString>>> recognizing =
                m_recognizer.transcribeWindows(std::move(windows));
            std::vector<std::optional<QString>> texts = co_await recognizing;
            times.add(batch, texts, double(clock.nsecsElapsed()) / 1e9);
            co_return texts;
        }
        const SpeechModelStatus &modelStatus() const override { return m_recognizer.modelStatus(); }
        PassTimes times;

    private:
        ServiceLiveRecognizer m_recognizer;
    };

private:
    class Factory final : public WhisperRecognizerFactory {
    public:
        explicit Factory(std::shared_ptr<ml::ThreadPool> pool) : m_pool(std::move(pool)) {}
        QCoro::Task<RecognizerCreation> create(QString, ModelLoadControl) override
        {
            co_return RecognizerCreation(std::make_shared<WhisperEngineRecognizer>(SmallEngine::shared().model, m_pool));
        }

    private:
        std::shared_ptr<ml::ThreadPool> m_pool;
    };

    std::shared_ptr<Factory> m_factory;
    TranscriptionService m_service;

public:
    std::shared_ptr<TimedRecognizer> recognizer;
};

} // namespace quillora::bench
