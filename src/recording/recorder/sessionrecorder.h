#pragma once

#include "base/storagefolders.h"
#include "recording/capture/audioinputdevice.h"
#include "recording/hostclock.h"
#include "recording/mixer/audiomixer.h"
#include "recording/recorder/recorderclock.h"
#include "recording/recorder/recordercapture.h"
#include "recording/recorder/recordingfiles.h"
#include "recording/recorder/sessionfolder.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quillora {

// The one recorder of the application: the computer's sound and the microphone into
// two capture files in a folder of the recording's own (sessionfolder.h), live
// levels, elapsed time and warnings while it records, and on stop one M4A file in the
// recordings folder mixed from them (or, when that fails, the raw capture files kept
// there). What it knows of the recording is written beside the captures as it goes,
// so a crash leaves a recording the next start can still save. Lives on the GUI
// thread; its captures start, stop and mix on worker threads. Every failure reaches
// the views as a sentence in `lastError` or `notSaving`.
class SessionRecorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quillora::SessionRecorder::State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool captureSystem READ captureSystem WRITE setCaptureSystem NOTIFY captureSystemChanged)
    Q_PROPERTY(bool captureMic READ captureMic WRITE setCaptureMic NOTIFY captureMicChanged)
    // Empty for the system's default input.
    Q_PROPERTY(QString selectedInputUID READ selectedInputUID WRITE setSelectedInputUID NOTIFY selectedInputUIDChanged)
    Q_PROPERTY(QList<quillora::AudioInputDevice> inputs READ inputs NOTIFY inputsChanged)
    Q_PROPERTY(float systemLevel READ systemLevel NOTIFY systemLevelChanged)
    Q_PROPERTY(float micLevel READ micLevel NOTIFY micLevelChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool micSilent READ micSilent NOTIFY micSilentChanged)
    // Empty while audio is reaching the files.
    Q_PROPERTY(QString notSaving READ notSaving NOTIFY notSavingChanged)
    // Empty until a start or a stop fails.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    enum class State {
        idle,      // nothing recording
        recording, // the captures run
        finishing, // stopped; the mix is being made
    };
    Q_ENUM(State)

    // What the recorder works with; tests pass their own.
    struct Parts {
        CaptureFactory captures = CaptureFactory::soundServer();
        std::function<QCoro::Task<Result<void, AudioMixer::MixFailure>>(QList<AudioMixer::Track>, QString)> mix =
            AudioMixer::mix;
        std::shared_ptr<const RecorderClock> clock = std::make_shared<RecorderClock>();
        // Linux desktops ask no permission for a sound source outside sandboxed
        // packaging, so the real step grants at once.
        std::function<QCoro::Task<bool>()> askMicrophoneAccess = grantedAtOnce;
        std::function<QList<AudioInputDevice>()> listInputs = listAudioInputDevices;
        // Where recordings' folders go while they run; by default in the data folder.
        std::function<QString()> folders = recordingsInProgressDirectory;

        static QCoro::Task<bool> grantedAtOnce();
    };

    explicit SessionRecorder(Parts parts, QObject *parent = nullptr);
    ~SessionRecorder() override;

    // The one recorder, made on first use, its inputs read once then.
    static SessionRecorder &shared();
    // QML's singleton is the shared recorder; the engine does not own it.
    static SessionRecorder *create(QQmlEngine *, QJSEngine *);

    State state() const { return m_state; }
    bool captureSystem() const { return m_captureSystem; }
    void setCaptureSystem(bool capture);
    bool captureMic() const { return m_captureMic; }
    void setCaptureMic(bool capture);
    QString selectedInputUID() const { return m_selectedInputUID; }
    void setSelectedInputUID(const QString &uid);
    QList<AudioInputDevice> inputs() const { return m_inputs; }
    float systemLevel() const { return m_systemLevel; }
    float micLevel() const { return m_micLevel; }
    double elapsed() const { return m_elapsed; }
    bool micSilent() const { return m_micSilent; }
    QString notSaving() const { return m_notSaving; }
    QString lastError() const { return m_lastError; }

    // The first part of the running or next recording's name: "Session" unless a
    // caller changed it for this recording; back to "Session" once it ends, so one
    // session's meeting service never names a later recording.
    static constexpr const char *neutralTitlePrefix = "Session";
    QString titlePrefix() const { return m_titlePrefix; }
    void setTitlePrefix(const QString &prefix);
    // The host time of the earliest first buffer of the last stopped recording; none
    // when no capture received sound. What a movie of the session lines up with.
    std::optional<HostTime> lastAudioStartHostTime() const { return m_lastAudioStartHostTime; }
    // How long the last saved recording's file plays; the elapsed time when its
    // length cannot be read.
    double lastRecordingSeconds() const { return m_lastRecordingSeconds; }
    // Whether the sound server ended every capture of the running recording: it has
    // stopped recording, its clock stands, and what was recorded waits for `stop`.
    bool soundLost() const { return m_soundLost; }

    // The running recording's folder, from now on also the caller's (a session's
    // notes go beside the captures): a stop that saves leaves it for the caller to
    // remove once it has saved what it put there. Null while not recording.
    std::shared_ptr<SessionFolder> adoptFolder();

    // Reads the microphones again, and forgets a chosen one that has gone.
    Q_INVOKABLE void refreshInputs();
    // Starts recording what is chosen; the outcome shows in `state` and `lastError`.
    QCoro::Task<> start();
    // Stops, and gives the saved M4A file; none when not recording or not saved.
    QCoro::Task<std::optional<QString>> stop();
    // The meter's tick, every 0.1 s while recording.
    void updateMeters();
    // The application is quitting: a running recording's captures stop and their
    // files are kept in the recordings folder, without the mix, which could be long.
    void keepRecordingForQuit();

    // The silent file a session's notes are saved with (notesonlyaudio.h), written on
    // a worker thread.
    static QCoro::Task<Result<QString, AudioMixer::MixFailure>> writeNotesOnlyAudio(QString prefix, double seconds);

signals:
    void stateChanged();
    void captureSystemChanged();
    void captureMicChanged();
    void selectedInputUIDChanged();
    void inputsChanged();
    void systemLevelChanged();
    void micLevelChanged();
    void elapsedChanged();
    void micSilentChanged();
    void notSavingChanged();
    void lastErrorChanged();

private:
    QCoro::Task<Result<void, CaptureStartError>> startCapture(std::shared_ptr<RecorderCapture> capture, QString path);
    QCoro::Task<QList<AudioMixer::Track>> stopCaptures();
    QCoro::Task<> failStart(std::shared_ptr<SessionFolder> folder, QString message);
    QFuture<RecordingFiles::KeptRawAudio> keepRawAudio(const QString &folder, const QDateTime &date) const;
    std::optional<std::uint32_t> chosenDeviceId() const;
    // Notes what became known of the captures: their first sounds in the facts, and
    // whether the sound server has ended them all.
    void followCaptures(const CaptureWriteStatus &system, const CaptureWriteStatus &mic);
    void writeFacts();
    // The recording has ended: its folder goes unless a session adopted it, and the
    // next recording is named neutrally again.
    void endRecording(bool removeFolder);

    void setState(State state);
    void setInputs(QList<AudioInputDevice> inputs);
    void setSystemLevel(float level);
    void setMicLevel(float level);
    void setElapsed(double seconds);
    void setMicSilent(bool silent);
    void setNotSaving(const QString &text);
    void setLastError(const QString &text);

    Parts m_parts;
    State m_state = State::idle;
    bool m_captureSystem = true;
    bool m_captureMic = true;
    QString m_selectedInputUID;
    QList<AudioInputDevice> m_inputs;
    float m_systemLevel = 0;
    float m_micLevel = 0;
    double m_elapsed = 0;
    bool m_micSilent = false;
    QString m_notSaving;
    QString m_lastError;

    QString m_titlePrefix = QString::fromLatin1(neutralTitlePrefix);
    std::optional<HostTime> m_lastAudioStartHostTime;
    double m_lastRecordingSeconds = 0;
    std::shared_ptr<RecorderCapture> m_systemCapture;
    std::shared_ptr<RecorderCapture> m_micCapture;
    std::shared_ptr<SessionFolder> m_folder; // while recording and finishing
    bool m_folderAdopted = false;
    RecordingFacts m_facts;
    bool m_soundLost = false;
    std::optional<QDateTime> m_startedAt;
    HostTime m_startedAtHostTime = 0;
    QTimer m_meterTimer;
    std::optional<HostTime> m_micQuietSince;
    // Set from a start's first check to its end, so a second start meanwhile does nothing.
    bool m_starting = false;
};

} // namespace quillora
