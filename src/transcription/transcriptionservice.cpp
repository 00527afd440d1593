#include "transcription/transcriptionservice.h"

#include "base/countednoun.h"
#include "store/recordstamps.h"
#include "transcription/cleantranscripttext.h"
#include "transcription/mediadecoder.h"
#include "transcription/whisperlanguage.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>
#include <QStringList>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

// NOTE: every awaited task and future below is a named local. GCC 12 destroys the
// temporaries of a co_await operand twice (lambda captures included), so
// `co_await f(...)` with a temporary corrupts the heap.

namespace quillora {
namespace {

using RecognitionRun = Result<std::vector<RecognitionResult>, RecognizerError>;

constexpr double windowSeconds = 30.0;
constexpr double sampleRate = 16000.0;
// 0.1 s at 16 kHz: shorter buffers carry no speech worth a recogniser call.
constexpr size_t minimumSampleCount = 1600;

// Runs a recogniser call on a worker thread, where an exception (an allocation that
// fails on a long file) must become an error rather than cross back to the GUI thread.
template <typename Call>
RecognitionRun runGuarded(Call &&call)
{
    try {
        return call();
    } catch (const std::exception &error) {
        return Failure{RecognizerError{RecognizerError::Kind::Inference, QString::fromUtf8(error.what())}};
    }
}

// The windows a file run has reported and the GUI thread has not shown yet. The
// recogniser's threads add to it; the GUI thread takes from it, both from the queued
// calls and once more when the run returns, so every window is shown, in order,
// before the final state, and nothing arriving later can overwrite that state.
class WindowReports {
public:
    void add(int windowIndex)
    {
        QMutexLocker lock(&m_mutex);
        m_pending.push_back(windowIndex);
    }

    std::vector<int> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_pending, {});
    }

    // GUI thread only.
    bool closed = false;

private:
    QMutex m_mutex;
    std::vector<int> m_pending;
};

// The cleaned texts of a run's segments joined with spaces; none when nothing is left.
std::optional<QString> cleanedText(const std::vector<RecognitionResult> &results)
{
    QStringList texts;
    for (const RecognitionResult &result : results) {
        for (const RecognizedSegment &piece : result.segments) {
            if (QString text = cleanTranscriptText(piece.text); !text.isEmpty())
                texts.append(std::move(text));
        }
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(QLatin1Char(' '));
}

} // namespace

TranscriptionService::TranscriptionService(AppDatabase &database, std::shared_ptr<WhisperRecognizerFactory> factory,
                                           QObject *parent)
    : QObject(parent), m_database(database), m_factory(std::move(factory))
{
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &TranscriptionService::stopRunningRecognitions);
}

TranscriptionService::~TranscriptionService() = default;

TranscriptionService &TranscriptionService::shared()
{
    static TranscriptionService instance;
    return instance;
}

QCoro::Task<> TranscriptionService::loadModel(QString name)
{
    QPointer<TranscriptionService> self(this);
    setIsLoadingModel(true);
    setStatusMessage(QStringLiteral("Downloading transcription model… first time only"));
    setLoadErrorMessage({});

    const auto cancel = std::make_shared<std::atomic_bool>(false);
    m_loadCancel = cancel;
    ModelLoadControl control;
    control.isCancelled = [cancel] { return cancel->load(); };
    // Reports come on the downloading thread and are shown on the GUI thread.
    control.progress = [self, cancel](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, cancel, fraction] {
                if (self && !cancel->load() && self->m_loadCancel == cancel)
                    self->applyDownloadProgress(fraction);
            },
            Qt::QueuedConnection);
    };
    // The factory stays alive for the whole creation even if the service goes.
    const std::shared_ptr<WhisperRecognizerFactory> factory = m_factory;
    std::optional<RecognizerCreation> created;
    try {
        QCoro::Task<RecognizerCreation> creation = factory->create(name, std::move(control));
        created = co_await creation;
    } catch (const std::exception &error) {
        created = Failure{RecognizerError{RecognizerError::Kind::Inference, QString::fromUtf8(error.what())}};
    }
    if (!self)
        co_return;
    setModelDownloadFraction(-1);
    if (m_loadCancel == cancel)
        m_loadCancel.reset();
    // The cancel made the service idle already; what the creation returned is dropped.
    if (cancel->load())
        co_return;

    if (created->ok()) {
        m_recognizer = std::move(*created).value();
        setIsModelLoaded(true);
        setLoadedModelName(name);
        setIsLoadingModel(false);
        setStatusMessage(QStringLiteral("Model ready"));
        setLoadErrorMessage({});
    } else {
        const QString text = QStringLiteral("Model failed: ") + created->error().description();
        setStatusMessage(text);
        setLoadErrorMessage(text);
        setIsModelLoaded(false);
        setLoadedModelName({});
        setIsLoadingModel(false);
    }
}

QCoro::Task<> TranscriptionService::ensureModelLoaded(QString name)
{
    if (hasLoaded(name))
        co_return;
    QPointer<TranscriptionService> self(this);
    // NOTE: a loop rather than one wait: callers that wake together after a load of
    // another model would otherwise each start their own load of the same one.
    while (m_loadTask) {
        const QFuture<void> running = *m_loadTask;
        // A download cancelled while this caller waits stays stopped for it too; one
        // cancelled before it came only delays it.
        const std::shared_ptr<std::atomic_bool> awaited = m_loadCancel;
        const bool cancelledBefore = awaited && awaited->load();
        co_await running;
        if (!self || hasLoaded(name) || (awaited && awaited->load() && !cancelledBefore))
            co_return;
    }

    // Held before the first suspension, so a caller arriving meanwhile finds it.
    QPromise<void> finished;
    finished.start();
    const auto task = std::make_shared<QFuture<void>>(finished.future());
    m_loadTask = task;
    QCoro::Task<> load = loadModel(name);
    co_await load;
    finished.finish();
    if (self && m_loadTask == task)
        m_loadTask.reset();
}

QCoro::Task<> TranscriptionService::switchModel(WhisperModel model)
{
    WhisperModel::save(model);
    m_recognizer.reset();
    setIsModelLoaded(false);
    setLoadedModelName({});
    // Through the shared load, so live windows asking for the new model meanwhile
    // wait for this one rather than start a second.
    QCoro::Task<> load = ensureModelLoaded(model.rawValue());
    co_await load;
}

void TranscriptionService::cancelModelLoad()
{
    if (!m_loadCancel || m_loadCancel->load())
        return;
    // Idle at once: the download notices the flag within one read from the hub, and
    // the files fetched so far stay for the next load to resume from.
    m_loadCancel->store(true);
    setModelDownloadFraction(-1);
    setStatusMessage(QStringLiteral("Model download cancelled"));
    setIsLoadingModel(false);
}

QCoro::Task<std::vector<TranscriptSegment>> TranscriptionService::transcribe(QString videoId, QString filePath)
{
    if (auto stored = storedTranscript(videoId))
        co_return std::move(*stored);

    QPointer<TranscriptionService> self(this);
    const std::shared_ptr<std::atomic_bool> cancel = runCancel(videoId);
    const WhisperModel model = WhisperModel::loadSaved();
    if (!hasLoaded(model.rawValue())) {
        setStatusMessage(
            QStringLiteral("Downloading transcription model (%1)… first time only").arg(model.sizeLabel()));
        QCoro::Task<> load = ensureModelLoaded(model.rawValue());
        co_await load;
        // A failed load leaves its reason as the status.
        if (!self)
            co_return {};
        if (!m_recognizer || cancel->load()) {
            endRun(videoId, cancel);
            co_return {};
        }
    }
    QCoro::Task<std::vector<TranscriptSegment>> run = transcribeFile(videoId, filePath);
    std::vector<TranscriptSegment> segments = co_await run;
    if (self)
        endRun(videoId, cancel);
    co_return segments;
}

void TranscriptionService::cancelTranscription(const QString &videoId)
{
    const std::shared_ptr<std::atomic_bool> cancel = m_runs.value(videoId);
    if (!cancel || cancel->load())
        return;
    cancel->store(true);
    m_runs.remove(videoId);
    if (!m_recognising.contains(videoId)) {
        // It still waits for the model: that download is what it was doing.
        cancelModelLoad();
    } else {
        setRecognising(videoId, false);
        setProgress(0);
    }
    setStatusMessage(QStringLiteral("Transcription cancelled"));
}

std::shared_ptr<std::atomic_bool> TranscriptionService::runCancel(const QString &videoId)
{
    std::shared_ptr<std::atomic_bool> &cancel = m_runs[videoId];
    if (!cancel)
        cancel = std::make_shared<std::atomic_bool>(false);
    return cancel;
}

void TranscriptionService::endRun(const QString &videoId, const std::shared_ptr<std::atomic_bool> &cancel)
{
    if (m_runs.value(videoId) == cancel)
        m_runs.remove(videoId);
}

void TranscriptionService::setRecognising(const QString &videoId, bool recognising)
{
    if (recognising)
        m_recognising.insert(videoId);
    else
        m_recognising.remove(videoId);
    setIsTranscribing(!m_recognising.isEmpty());
}

QCoro::Task<std::vector<TranscriptSegment>> TranscriptionService::transcribeFile(QString videoId, QString filePath)
{
    // This run keeps the recogniser it starts with, whatever switchModel does meanwhile.
    const std::shared_ptr<WhisperRecognizer> recognizer = m_recognizer;
    if (!recognizer) {
        setStatusMessage(QStringLiteral("Model not loaded"));
        co_return {};
    }
    if (auto stored = storedTranscript(videoId))
        co_return std::move(*stored);

    QPointer<TranscriptionService> self(this);
    const std::shared_ptr<std::atomic_bool> cancel = runCancel(videoId);
    QCoro::Task<double> durationLoad = loadMediaDuration(filePath);
    const double duration = co_await durationLoad;
    if (!self)
        co_return {};
    if (cancel->load()) {
        endRun(videoId, cancel);
        co_return {};
    }

    setRecognising(videoId, true);
    setProgress(0);
    setStatusMessage(duration > 0 ? QStringLiteral("Transcribing — 0% (this can take several minutes)")
                                  : QStringLiteral("Transcribing audio…"));

    const DecodingOptions options = stoppable(makeRecognizerOptions());
    const auto reports = std::make_shared<WindowReports>();
    const auto showReportedWindows = [self, reports, duration, cancel] {
        if (!self || reports->closed || cancel->load())
            return;
        for (int index : reports->take())
            self->applyWindowProgress(index, duration);
    };
    // Runs on the recogniser's threads: it only posts to the GUI thread, where the
    // service is looked up again, so a service that has gone is simply skipped.
    ProgressCallback onWindow = [reports, showReportedWindows](const WindowProgress &window) {
        reports->add(window.windowIndex);
        QMetaObject::invokeMethod(QCoreApplication::instance(), showReportedWindows, Qt::QueuedConnection);
        return ProgressAnswer::Continue;
    };
    CancelCheck isCancelled = [cancel] { return cancel->load(); };
    QFuture<RecognitionRun> recognition = QtConcurrent::run([recognizer, filePath, options, onWindow, isCancelled] {
        return runGuarded([&] { return recognizer->transcribeFile(filePath, options, onWindow, isCancelled); });
    });
    RecognitionRun run = co_await recognition;
    if (!self)
        co_return {};
    // A cancelled run was made idle when it was cancelled; it stores nothing.
    if (cancel->load()) {
        endRun(videoId, cancel);
        co_return {};
    }
    showReportedWindows();
    reports->closed = true;
    if (!run) {
        endRun(videoId, cancel);
        finishFailed(videoId, run.error().description());
        co_return {};
    }

    const std::int64_t createdAt = nowSeconds();
    std::vector<TranscriptSegment> segments;
    for (const RecognitionResult &result : run.value()) {
        for (const RecognizedSegment &piece : result.segments) {
            QString text = cleanTranscriptText(piece.text);
            if (text.isEmpty())
                continue;
            segments.push_back(TranscriptSegment{newRecordId(), videoId, static_cast<double>(piece.startSeconds),
                                                 static_cast<double>(piece.endSeconds), std::move(text), createdAt});
        }
    }

    if (auto written = m_database.insertTranscriptSegments(segments); !written) {
        endRun(videoId, cancel);
        finishFailed(videoId, written.error().description());
        co_return {};
    }
    setRecognising(videoId, false);
    endRun(videoId, cancel);
    setProgress(1.0);
    setStatusMessage(QStringLiteral("Done — ") + countedNoun(qint64(segments.size()), QStringLiteral("segment")));
    co_return segments;
}

QCoro::Task<std::optional<QString>> TranscriptionService::transcribeSamples(std::vector<float> samples,
                                                                            bool liveWindow)
{
    const std::shared_ptr<WhisperRecognizer> recognizer = m_recognizer;
    if (!recognizer || samples.size() < minimumSampleCount)
        co_return std::nullopt;

    const DecodingOptions options = stoppable(liveWindow ? makeLiveWindowOptions(double(samples.size()) / sampleRate)
                                                         : makeRecognizerOptions());
    QFuture<RecognitionRun> recognition =
        QtConcurrent::run([recognizer, samples = std::move(samples), options] {
            return runGuarded([&] { return recognizer->transcribeSamples(samples, options); });
        });
    RecognitionRun run = co_await recognition;
    if (!run)
        co_return std::nullopt;
    co_return cleanedText(run.value());
}

QCoro::Task<std::vector<std::optional<QString>>>
TranscriptionService::transcribeLiveWindows(std::vector<std::vector<float>> windows)
{
    std::vector<std::optional<QString>> texts(windows.size());
    const std::shared_ptr<WhisperRecognizer> recognizer = m_recognizer;
    if (!recognizer)
        co_return texts;
    std::vector<size_t> decoded;
    std::vector<std::vector<float>> decodable;
    size_t longest = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].size() < minimumSampleCount)
            continue;
        longest = std::max(longest, windows[i].size());
        decoded.push_back(i);
        decodable.push_back(std::move(windows[i]));
    }
    if (decodable.empty())
        co_return texts;

    const DecodingOptions options = stoppable(makeLiveWindowOptions(double(longest) / sampleRate));
    QFuture<RecognitionRun> recognition =
        QtConcurrent::run([recognizer, decodable = std::move(decodable), options] {
            return runGuarded([&] { return recognizer->transcribeWindows(decodable, options); });
        });
    RecognitionRun run = co_await recognition;
    if (!run || run.value().size() != decoded.size())
        co_return texts;
    for (size_t k = 0; k < decoded.size(); ++k)
        texts[decoded[k]] = cleanedText({run.value()[k]});
    co_return texts;
}

DecodingOptions TranscriptionService::stoppable(DecodingOptions options) const
{
    options.isCancelled = [generation = m_stopGeneration, started = m_stopGeneration->load()] {
        return generation->load() != started;
    };
    return options;
}

void TranscriptionService::stopRunningRecognitions()
{
    m_stopGeneration->fetch_add(1);
}

DecodingOptions TranscriptionService::makeRecognizerOptions()
{
    DecodingOptions options;
    options.task = DecodingTask::Transcribe;
    options.language = WhisperLanguage::loadSaved().recognizerLanguageCode();
    options.temperature = 0.0f;
    options.temperatureIncrementOnFallback = 0.2f;
    options.temperatureFallbackCount = 5;
    options.sampleLength = 224;
    options.topK = 5;
    options.usePrefillPrompt = true;
    options.usePrefillCache = true;
    options.detectLanguage = std::nullopt;
    options.skipSpecialTokens = false;
    options.withoutTimestamps = false;
    options.wordTimestamps = false;
    options.maxInitialTimestampSeconds = std::nullopt;
    options.maxWindowSeek = std::nullopt;
    options.clipTimestampsSeconds = {};
    options.windowClipTimeSeconds = 1.0f;
    options.promptTokens = std::nullopt;
    options.prefixTokens = std::nullopt;
    options.suppressBlank = false;
    options.suppressTokens = std::nullopt;
    options.compressionRatioThreshold = 2.4f;
    options.logProbThreshold = -1.0f;
    options.firstTokenLogProbThreshold = -1.5f;
    options.noSpeechThreshold = 0.6f;
    options.concurrentWorkerCount = std::nullopt;
    options.chunkingStrategy = ChunkingStrategy::None;
    options.verbose = false;
    return options;
}

DecodingOptions TranscriptionService::makeLiveWindowOptions(double seconds)
{
    DecodingOptions options = makeRecognizerOptions();
    const double share = std::clamp(seconds / windowSeconds, 0.0, 1.0);
    options.shortWindowContext = true;
    options.withoutTimestamps = true;
    options.sampleLength = std::max(1, int(std::ceil(double(options.sampleLength) * share)));
    options.temperatureFallbackCount = int(std::floor(double(options.temperatureFallbackCount) * share));
    options.unsureWindowIsSilent = true;
    return options;
}

QCoro::Task<double> TranscriptionService::loadMediaDuration(QString filePath)
{
    QFuture<double> reading = QtConcurrent::run([filePath] {
        const auto seconds = MediaDecoder::readDurationSeconds(filePath);
        return seconds.ok() && std::isfinite(seconds.value()) ? seconds.value() : 0.0;
    });
    co_return co_await reading;
}

std::optional<std::vector<TranscriptSegment>> TranscriptionService::storedTranscript(const QString &videoId)
{
    const auto has = m_database.hasTranscript(videoId);
    if (!has.ok() || !has.value())
        return std::nullopt;
    setStatusMessage(QStringLiteral("Transcript loaded"));
    auto segments = m_database.fetchTranscriptSegments(videoId);
    if (!segments)
        return std::vector<TranscriptSegment>{};
    return std::move(segments).value();
}

void TranscriptionService::applyWindowProgress(int windowIndex, double durationSeconds)
{
    const double processed = (windowIndex + 1) * windowSeconds;
    const double fraction = durationSeconds > 0 ? std::min(processed / durationSeconds, 0.99) : 0.0;
    setProgress(fraction);
    if (durationSeconds > 0) {
        const auto percent = static_cast<long long>(fraction * 100);
        const auto minute = static_cast<long long>(processed / 60);
        // The total is rounded up a minute so the last window never shows "minute N of N".
        const auto totalMinutes = static_cast<long long>(durationSeconds / 60) + 1;
        setStatusMessage(
            QStringLiteral("Transcribing — %1% · minute %2 of %3").arg(percent).arg(minute).arg(totalMinutes));
    } else {
        setStatusMessage(QStringLiteral("Transcribing — window %1…").arg(windowIndex + 1));
    }
}

void TranscriptionService::applyDownloadProgress(double fraction)
{
    const double bounded = std::clamp(fraction, 0.0, 1.0);
    setModelDownloadFraction(bounded);
    setStatusMessage(QStringLiteral("Downloading transcription model — %1%").arg(int(bounded * 100)));
}

void TranscriptionService::finishFailed(const QString &videoId, const QString &description)
{
    setRecognising(videoId, false);
    setStatusMessage(QStringLiteral("Failed: ") + description);
}

void TranscriptionService::setIsTranscribing(bool value)
{
    if (m_isTranscribing == value)
        return;
    m_isTranscribing = value;
    Q_EMIT isTranscribingChanged();
}

void TranscriptionService::setIsLoadingModel(bool value)
{
    if (m_isLoadingModel == value)
        return;
    m_isLoadingModel = value;
    Q_EMIT isLoadingModelChanged();
}

void TranscriptionService::setProgress(double value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    Q_EMIT progressChanged();
}

void TranscriptionService::setStatusMessage(const QString &value)
{
    if (m_statusMessage == value)
        return;
    m_statusMessage = value;
    Q_EMIT statusMessageChanged();
}

void TranscriptionService::setIsModelLoaded(bool value)
{
    if (m_isModelLoaded == value)
        return;
    m_isModelLoaded = value;
    Q_EMIT isModelLoadedChanged();
}

void TranscriptionService::setLoadedModelName(const QString &value)
{
    if (m_loadedModelName == value)
        return;
    m_loadedModelName = value;
    Q_EMIT loadedModelNameChanged();
}

void TranscriptionService::setModelDownloadFraction(double value)
{
    if (m_modelDownloadFraction == value)
        return;
    m_modelDownloadFraction = value;
    Q_EMIT modelDownloadFractionChanged();
}

void TranscriptionService::setLoadErrorMessage(const QString &value)
{
    if (m_loadErrorMessage == value)
        return;
    m_loadErrorMessage = value;
    Q_EMIT loadErrorMessageChanged();
}

} // namespace quillora
