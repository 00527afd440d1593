#pragma once

#include "store/appdatabase.h"
#include "store/transcriptsegment.h"
#include "transcription/whispermodel.h"
#include "transcription/whisperrecognizer.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace quillora {

// Owns the on-device Whisper recogniser: loads the chosen model, transcribes a video's
// media file into stored transcript segments with progress text, and transcribes
// live-stream windows. Lives on the GUI thread for the life of the process; decoding
// and recognition run on worker threads and report back with queued calls. No
// operation fails: outcomes show in the properties and in an empty result.
class TranscriptionService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(bool isLoadingModel READ isLoadingModel NOTIFY isLoadingModelChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isModelLoaded READ isModelLoaded NOTIFY isModelLoadedChanged)
    Q_PROPERTY(QString loadedModelName READ loadedModelName NOTIFY loadedModelNameChanged)
    Q_PROPERTY(QString loadErrorMessage READ loadErrorMessage NOTIFY loadErrorMessageChanged)
    Q_PROPERTY(double modelDownloadFraction READ modelDownloadFraction NOTIFY modelDownloadFractionChanged)

public:
    explicit TranscriptionService(
        AppDatabase &database = AppDatabase::shared(),
        std::shared_ptr<WhisperRecognizerFactory> factory = WhisperRecognizerFactory::shared(),
        QObject *parent = nullptr);
    ~TranscriptionService() override;

    // Created on first use, after start-up has opened the database and installed the
    // recogniser factory.
    static TranscriptionService &shared();

    // A file transcription is running.
    bool isTranscribing() const { return m_isTranscribing; }
    bool isLoadingModel() const { return m_isLoadingModel; }
    // Fraction of the running file transcription, 0 to 1.
    double progress() const { return m_progress; }
    // The one line of status the user sees.
    QString statusMessage() const { return m_statusMessage; }
    // The recogniser for loadedModelName is ready.
    bool isModelLoaded() const { return m_isModelLoaded; }
    // Variant name of the loaded model; empty when none is.
    QString loadedModelName() const { return m_loadedModelName; }
    // "Model failed: …" after a failed load; empty once a load starts or succeeds.
    QString loadErrorMessage() const { return m_loadErrorMessage; }
    // The share of the model downloaded so far while a load downloads it, 0 to 1;
    // -1 while nothing is being downloaded.
    double modelDownloadFraction() const { return m_modelDownloadFraction; }

    // Creates the recogniser for a variant name (downloading it the first time). A
    // failure keeps any recogniser already held.
    QCoro::Task<> loadModel(QString name);
    // Returns at once when `name` is loaded; otherwise joins the load that is running,
    // so callers arriving together share one download and load.
    QCoro::Task<> ensureModelLoaded(QString name);
    // Stores the choice, releases the current model and loads the new one; callers of
    // ensureModelLoaded meanwhile wait for that load. A running transcription keeps
    // the recogniser it started with.
    QCoro::Task<> switchModel(WhisperModel model);

    // Stops the model download that runs: its load ends at once with the status
    // "Model download cancelled", and the files fetched so far stay for the next
    // load to resume from.
    void cancelModelLoad();

    // The stored transcript when the video has one; else loads the chosen model when
    // needed and transcribes the file.
    QCoro::Task<std::vector<TranscriptSegment>> transcribe(QString videoId, QString filePath);
    // Transcribes the file with the recogniser held now and stores the cleaned segments
    // under `videoId` in one transaction; returns them, or nothing on failure.
    QCoro::Task<std::vector<TranscriptSegment>> transcribeFile(QString videoId, QString filePath);
    // Stops the transcription of `videoId`: the service is idle again at once, the
    // model download is stopped when the run waits for it, and the run stores no
    // segments and returns none. Nothing when no run is under way for it.
    void cancelTranscription(const QString &videoId);
    // One cleaned text for a buffer of 16 kHz mono samples, or none (no recogniser,
    // under 0.1 s of audio, a failed run or no speech). Touches no property.
    // `liveWindow` decodes it as a live stream's window (makeLiveWindowOptions).
    QCoro::Task<std::optional<QString>> transcribeSamples(std::vector<float> samples, bool liveWindow = false);
    // transcribeSamples of several live windows at once, decoded side by side: one
    // text or none per window, in order.
    QCoro::Task<std::vector<std::optional<QString>>> transcribeLiveWindows(std::vector<std::vector<float>> windows);

    // The decoding options of every run; the language is read from the settings afresh.
    static DecodingOptions makeRecognizerOptions();
    // Ends the recognitions under way as soon as their threads next look (between two
    // tokens), each as a failed run; later runs go on as usual. Quitting calls it, so the
    // process does not wait for a pass nobody will see.
    void stopRunningRecognitions();
    // The options of a live stream's window of `seconds`: encoded over its own length,
    // one segment without timestamps, its tokens and fallback rounds the window's share
    // of a 30-second window's (38 tokens and no retry for 5 s), and a window whose
    // log-probabilities stay below the thresholds taken as no speech. So the worst
    // window, noise or music, costs little more than speech.
    static DecodingOptions makeLiveWindowOptions(double seconds);
    // The container's duration in seconds; 0 when it is unknown or the file unreadable.
    static QCoro::Task<double> loadMediaDuration(QString filePath);

Q_SIGNALS:
    void isTranscribingChanged();
    void isLoadingModelChanged();
    void progressChanged();
    void statusMessageChanged();
    void isModelLoadedChanged();
    void loadedModelNameChanged();
    void loadErrorMessageChanged();
    void modelDownloadFractionChanged();

private:
    bool hasLoaded(const QString &name) const { return m_isModelLoaded && m_loadedModelName == name; }
    // The video's stored segments (empty when they cannot be read) when it has any,
    // announcing "Transcript loaded"; none when it has none or the check fails.
    std::optional<std::vector<TranscriptSegment>> storedTranscript(const QString &videoId);
    void applyWindowProgress(int windowIndex, double durationSeconds);
    void applyDownloadProgress(double fraction);
    void finishFailed(const QString &videoId, const QString &description);
    // The run of `videoId` has started or ended recognising; isTranscribing follows.
    void setRecognising(const QString &videoId, bool recognising);
    // The cancel flag of the run for `videoId`, made when it starts.
    std::shared_ptr<std::atomic_bool> runCancel(const QString &videoId);
    void endRun(const QString &videoId, const std::shared_ptr<std::atomic_bool> &cancel);
    // `options`, ended by stopRunningRecognitions().
    DecodingOptions stoppable(DecodingOptions options) const;

    void setIsTranscribing(bool value);
    void setIsLoadingModel(bool value);
    void setProgress(double value);
    void setStatusMessage(const QString &value);
    void setIsModelLoaded(bool value);
    void setLoadedModelName(const QString &value);
    void setLoadErrorMessage(const QString &value);
    void setModelDownloadFraction(double value);

    AppDatabase &m_database;
    std::shared_ptr<WhisperRecognizerFactory> m_factory;

    bool m_isTranscribing = false;
    bool m_isLoadingModel = false;
    double m_progress = 0;
    QString m_statusMessage;
    bool m_isModelLoaded = false;
    QString m_loadedModelName;
    QString m_loadErrorMessage;
    double m_modelDownloadFraction = -1;

    // Shared with every running transcription, which keeps its own reference.
    std::shared_ptr<WhisperRecognizer> m_recognizer;
    // Ends when the load started by ensureModelLoaded has finished; later callers await it.
    std::shared_ptr<QFuture<void>> m_loadTask;
    // Raised by stopRunningRecognitions; a run ends once it differs from the value the
    // run started with. Shared with the runs' threads.
    std::shared_ptr<std::atomic<int>> m_stopGeneration = std::make_shared<std::atomic<int>>(0);
    // Set to stop the load that runs; a new one for each load.
    std::shared_ptr<std::atomic_bool> m_loadCancel;
    // The runs under way by video, each with its cancel flag, and those recognising.
    QHash<QString, std::shared_ptr<std::atomic_bool>> m_runs;
    QSet<QString> m_recognising;
};

} // namespace quillora
