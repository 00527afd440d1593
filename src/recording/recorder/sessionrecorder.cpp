/*
 * Runs a recording as coroutines on the GUI thread: start makes the folder and the captures, a
 * timer polls them while they run, and stop ends them, mixes their files and measures the result.
 * Slow work is awaited, so the event loop runs in between and the recorder may be destroyed
 * meanwhile; start and stop therefore check a QPointer before they touch members again. The state
 * and the starting flag keep two recordings from overlapping. The facts are written to the folder
 * again after each change, and both a stop and a quit finish by dropping the folder and returning
 * to idle.
 */
#include "recording/recorder/sessionrecorder.h"

#include "recording/recorder/notesonlyaudio.h"
#include "recording/recorder/recordingfiles.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "recording/session/sessiontime.h"
#include "transcription/mediadecoder.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QQmlEngine>
#include <QtConcurrentRun>

#include <algorithm>

namespace quillora {
namespace {

constexpr std::chrono::milliseconds meterInterval{100};
// Below this the microphone counts as quiet.
constexpr float quietLevel = 0.002f;
// Warnings wait this long, so a recording's first moments raise none.
constexpr double warningDelaySeconds = 4.0;

// Stops the captures on the calling thread, the computer's sound first.
QList<AudioMixer::Track> stopBoth(const std::shared_ptr<RecorderCapture> &system,
                                  const std::shared_ptr<RecorderCapture> &mic)
{
    // The list holds none, one or two tracks, since a capture that is missing or whose stop gives
    // no track is left out. The fixed order of the loop puts the computer's sound first.
    QList<AudioMixer::Track> tracks;
    for (const auto &capture : {system, mic}) {
        if (!capture)
            continue;
        if (auto track = capture->stop())
            tracks.append(*track);
    }
    return tracks;
}

// A missing capture has written nothing and lost nothing.
CaptureWriteStatus statusOf(const std::shared_ptr<RecorderCapture> &capture)
{
    return capture ? capture->writeStatus() : CaptureWriteStatus{};
}

// The capture files in the order they are mixed, the computer's sound first.
constexpr const char *systemFile = "system.caf";
constexpr const char *micFile = "mic.caf";

} // namespace

QCoro::Task<bool> SessionRecorder::Parts::grantedAtOnce() { co_return true; }

SessionRecorder::SessionRecorder(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    m_meterTimer.setInterval(meterInterval);
    connect(&m_meterTimer, &QTimer::timeout, this, &SessionRecorder::updateMeters);
    // Without an application object there is no quit to follow, and the recorder works without
    // this hook.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SessionRecorder::keepRecordingForQuit);
}

SessionRecorder::~SessionRecorder() = default;

SessionRecorder &SessionRecorder::shared()
{
    static SessionRecorder recorder{Parts{}};
    // A second static, so the inputs are read once, after the recorder exists, and not again on
    // later calls.
    static const bool inputsRead = (recorder.refreshInputs(), true);
    Q_UNUSED(inputsRead);
    return recorder;
}

SessionRecorder *SessionRecorder::create(QQmlEngine *, QJSEngine *)
{
    SessionRecorder *recorder = &shared();
    // The recorder is a function's static object, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(recorder, QQmlEngine::CppOwnership);
    return recorder;
}

void SessionRecorder::refreshInputs()
{
    // The new list goes in first, because the check below looks for the chosen microphone in it.
    // An empty choice means the default input and has nothing to forget.
    setInputs(m_parts.listInputs());
    if (!m_selectedInputUID.isEmpty()
        && std::none_of(m_inputs.begin(), m_inputs.end(),
                        [this](const AudioInputDevice &input) { return input.uid == m_selectedInputUID; }))
        setSelectedInputUID({});
}

std::optional<std::uint32_t> SessionRecorder::chosenDeviceId() const
{
    for (const AudioInputDevice &input : m_inputs) {
        // An empty choice matches no input, not even one listed with an empty identifier, and so
        // ends in the default.
        if (!m_selectedInputUID.isEmpty() && input.uid == m_selectedInputUID)
            return input.id;
    }
    return std::nullopt;
}

QCoro::Task<> SessionRecorder::start()
{
    // The state stays idle until the captures run, so the flag covers the awaits before that.
    if (m_state != State::idle || m_starting)
        co_return;
    if (!m_captureSystem && !m_captureMic) {
        setLastError(RecordingTexts::chooseSomethingToRecord());
        co_return;
    }
    setLastError({});
    // Set before the first await, during which the event loop could deliver another call. Each way
    // out below clears it, directly or through failStart, unless the recorder itself is gone.
    m_starting = true;
    QPointer<SessionRecorder> self(this);

    if (m_captureMic) {
        // Asked before the folder is made, so a refusal leaves nothing on disk to clear away.
        const bool granted = co_await m_parts.askMicrophoneAccess();
        if (!self)
            co_return;
        if (!granted) {
            m_starting = false;
            setLastError(RecordingTexts::microphoneAccessRefused());
            co_return;
        }
    }

    auto created = SessionFolder::create(m_parts.folders());
    if (!created) {
        co_await failStart(nullptr, created.error());
        co_return;
    }
    const std::shared_ptr<SessionFolder> folder = *created;

    if (m_captureSystem) {
        std::shared_ptr<RecorderCapture> system = m_parts.captures.system();
        auto started = co_await startCapture(system, folder->filePath(QString::fromLatin1(systemFile)));
        if (!self)
            co_return;
        if (!started) {
            co_await failStart(folder, started.error().description());
            co_return;
        }
        // Becomes a member only once it has started, so stopCaptures finds just the captures that
        // run.
        m_systemCapture = std::move(system);
    }
    if (m_captureMic) {
        // A chosen microphone that is not listed any more: the default input.
        std::shared_ptr<RecorderCapture> mic = m_parts.captures.microphone(chosenDeviceId());
        auto started = co_await startCapture(mic, folder->filePath(QString::fromLatin1(micFile)));
        if (!self)
            co_return;
        if (!started) {
            // The computer's sound may be running already; failStart stops it before it removes
            // the folder.
            co_await failStart(folder, started.error().description());
            co_return;
        }
        m_micCapture = std::move(mic);
    }

    m_folder = folder;
    m_folderAdopted = false;
    m_soundLost = false;
    // The wall time names the recording, and the host time is what the elapsed seconds are counted
    // from.
    m_startedAt = m_parts.clock->wallTime();
    m_startedAtHostTime = m_parts.clock->hostTime();
    // The prefix is read only now, so one set while the captures were starting still counts. The
    // tracks stay empty until a first sound is known.
    m_facts = RecordingFacts{m_titlePrefix, *m_startedAt, {}, {}};
    writeFacts();
    setElapsed(0);
    setMicSilent(false);
    setNotSaving({});
    m_micQuietSince.reset();
    // Cleared before the state changes, and everything else is reset by then, so whoever reacts to
    // stateChanged sees a complete recording.
    m_starting = false;
    setState(State::recording);
    m_meterTimer.start();
}

// The worker owns its share of the capture and its own path, so both last until start returns,
// even if the recorder is destroyed meanwhile.
QCoro::Task<Result<void, CaptureStartError>> SessionRecorder::startCapture(std::shared_ptr<RecorderCapture> capture,
                                                                           QString path)
{
    // Connecting to the sound server can take a while; the window keeps running.
    QFuture<Result<void, CaptureStartError>> starting =
        QtConcurrent::run([capture = std::move(capture), path = std::move(path)] { return capture->start(path); });
    co_return co_await starting;
}

QCoro::Task<> SessionRecorder::failStart(std::shared_ptr<SessionFolder> folder, QString message)
{
    QPointer<SessionRecorder> self(this);
    // The captures stop before the folder is removed, so none is still writing into it. The
    // starting flag stays set until this is done, which keeps a new start from running into the
    // clean-up.
    co_await stopCaptures();
    if (!self)
        co_return;
    // Null when the folder itself could not be made.
    if (folder)
        folder->remove();
    qCWarning(lcRecording) << "The recording did not start:" << message;
    m_starting = false;
    setLastError(message);
}

QCoro::Task<QList<AudioMixer::Track>> SessionRecorder::stopCaptures()
{
    // The members are emptied here on the GUI thread, before the worker runs, so no other call can
    // reach these captures and stop them a second time.
    QFuture<QList<AudioMixer::Track>> stopping =
        QtConcurrent::run([system = std::exchange(m_systemCapture, nullptr),
                           mic = std::exchange(m_micCapture, nullptr)] { return stopBoth(system, mic); });
    co_return co_await stopping;
}

QCoro::Task<std::optional<QString>> SessionRecorder::stop()
{
    if (m_state != State::recording || !m_folder)
        co_return std::nullopt;
    // This share keeps the folder object and its lock alive across the awaits, even if m_folder is
    // reset meanwhile.
    const std::shared_ptr<SessionFolder> folder = m_folder;
    // Changed before the first await, so a second stop returns none and a late tick of the meter
    // does nothing.
    setState(State::finishing);
    m_meterTimer.stop();
    QPointer<SessionRecorder> self(this);

    const QList<AudioMixer::Track> tracks = co_await stopCaptures();
    if (!self)
        co_return std::nullopt;
    // The tracks come in mixing order, not by time, so the earliest is searched for: starts of
    // 5000 and 4200 give 4200.
    if (tracks.isEmpty())
        m_lastAudioStartHostTime.reset();
    else
        m_lastAudioStartHostTime = std::min_element(tracks.begin(), tracks.end(), [](const auto &a, const auto &b) {
                                       return a.startHostTime < b.startHostTime;
                                   })->startHostTime;
    setSystemLevel(0);
    setMicLevel(0);
    setNotSaving({});
    // What the finished captures hold, should the mix be cut short.
    m_facts.tracks = tracks;
    writeFacts();

    const QDateTime date = m_startedAt.value_or(m_parts.clock->wallTime());
    auto destination = RecordingFiles::makeRecordingURL(m_titlePrefix, date);
    // A name that cannot be made and a mix that fails end in the same branch below, where the raw
    // captures are kept.
    std::optional<QString> failure;
    if (!destination) {
        failure = destination.error();
    } else {
        auto mixed = co_await m_parts.mix(tracks, *destination);
        if (!self)
            co_return std::nullopt;
        if (!mixed)
            failure = mixed.error().description();
    }
    if (failure) {
        qCWarning(lcRecording) << "The recording could not be saved:" << *failure;
        QFuture<RecordingFiles::KeptRawAudio> keeping = keepRawAudio(folder->path(), date);
        const RecordingFiles::KeptRawAudio kept = co_await keeping;
        if (!self)
            co_return std::nullopt;
        QString message = RecordingTexts::couldntSave(*failure);
        if (!kept.names.isEmpty())
            message += RecordingTexts::rawAudioKept(kept.names);
        if (!kept.allMoved)
            message += RecordingTexts::rawAudioStillIn(folder->path());
        setLastError(message);
        // The only copy of a call stays in its folder when it could not be moved.
        endRecording(kept.allMoved);
        // Comes after endRecording, so a reaction to stateChanged finds no old folder and the
        // neutral prefix, and may start the next recording.
        setState(State::idle);
        co_return std::nullopt;
    }

    // Written before the measuring and the removal, so a crash in between leaves facts that name
    // the finished file and not a recording that looks unsaved.
    m_facts.saved = *destination;
    writeFacts();
    QFuture<Result<double, MediaError>> measuring =
        QtConcurrent::run([file = *destination] { return MediaDecoder::readDurationSeconds(file); });
    const Result<double, MediaError> length = co_await measuring;
    if (!self)
        co_return std::nullopt;
    m_lastRecordingSeconds = length ? *length : m_elapsed;
    endRecording(true);
    setState(State::idle);
    co_return *destination;
}

// The worker gets copies of the folder, prefix and date, so it reads no member while the GUI
// thread may be changing it.
QFuture<RecordingFiles::KeptRawAudio> SessionRecorder::keepRawAudio(const QString &folder, const QDateTime &date) const
{
    // Moving a long call's files to another disk takes a while.
    return QtConcurrent::run(
        [folder, prefix = m_titlePrefix, date] { return RecordingFiles::preserveRawAudio(folder, prefix, date); });
}

void SessionRecorder::endRecording(bool removeFolder)
{
    if (m_folder && removeFolder && !m_folderAdopted)
        m_folder->remove();
    // Drops only the recorder's share; the lock lasts as long as someone else still holds the
    // folder.
    m_folder.reset();
    m_folderAdopted = false;
    m_soundLost = false;
    // Assigned directly, because setTitlePrefix would also put the neutral prefix into the facts
    // of the recording that is ending, as the state is not idle yet.
    m_titlePrefix = QString::fromLatin1(neutralTitlePrefix);
}

std::shared_ptr<SessionFolder> SessionRecorder::adoptFolder()
{
    // A recording that is finishing still gives its folder, until endRecording lets go of it.
    if (m_state == State::idle || !m_folder)
        return nullptr;
    m_folderAdopted = true;
    return m_folder;
}

void SessionRecorder::setTitlePrefix(const QString &prefix)
{
    // While idle this is only stored for the next start. Once stop has made the file's name a
    // change no longer reaches it, though raw files kept after a failed mix do take the new
    // prefix.
    m_titlePrefix = prefix;
    if (m_state == State::idle)
        return;
    m_facts.titlePrefix = prefix;
    writeFacts();
}

void SessionRecorder::writeFacts()
{
    // A write that fails is logged by the folder and does not end the recording.
    if (m_folder)
        m_folder->writeFacts(m_facts);
}

void SessionRecorder::followCaptures(const CaptureWriteStatus &system, const CaptureWriteStatus &mic)
{
    // The host times of the first sounds: what lines the captures up in a later mix.
    bool learned = false;
    for (const auto &[status, file] : {std::pair{&system, systemFile}, std::pair{&mic, micFile}}) {
        const QString path = m_folder->filePath(QString::fromLatin1(file));
        // This runs on each tick, so a file already noted is skipped; otherwise it would be added
        // again every 0.1 s.
        const bool noted = std::any_of(m_facts.tracks.begin(), m_facts.tracks.end(),
                                       [&path](const AudioMixer::Track &track) { return track.path == path; });
        if (status->firstBufferHostTime && !noted) {
            m_facts.tracks.append(AudioMixer::Track{path, *status->firstBufferHostTime});
            learned = true;
        }
    }
    if (learned) {
        // The computer's sound first, as the mix takes them.
        std::stable_sort(m_facts.tracks.begin(), m_facts.tracks.end(), [](const auto &a, const auto &b) {
            return a.path.endsWith(QLatin1String(systemFile)) && !b.path.endsWith(QLatin1String(systemFile));
        });
        writeFacts();
    }

    // A capture that does not run counts as lost. A recording of the microphone alone therefore
    // ends with that stream, while one of both goes on until the second is lost too.
    const bool systemLost = !m_systemCapture || system.streamLost;
    const bool micLost = !m_micCapture || mic.streamLost;
    if (!systemLost || !micLost)
        return;
    // Every capture has ended: nothing more is recorded, so the clock stands where the
    // sound ended and the meters and the silent-microphone hint rest.
    m_soundLost = true;
    m_meterTimer.stop();
    setSystemLevel(0);
    setMicLevel(0);
    setMicSilent(false);
    // The state stays at recording, and later ticks return early, so this text remains until stop
    // is called.
    setNotSaving(RecordingTexts::soundServerLost(formatSessionTime(m_elapsed)));
    qCWarning(lcRecording).noquote() << "Every capture ended at" << formatSessionTime(m_elapsed)
                                     << "; the recording stopped there";
}

void SessionRecorder::updateMeters()
{
    if (m_state != State::recording || m_soundLost)
        return;
    // Each status is taken once per tick, so the facts, the loss check and the warnings all judge
    // the same moment.
    const CaptureWriteStatus system = statusOf(m_systemCapture);
    const CaptureWriteStatus mic = statusOf(m_micCapture);
    const HostTime now = m_parts.clock->hostTime();
    // Keeps the unsigned difference from wrapping round: with a start of 1000, a time of 900 gives
    // 900 - 900 = 0, and 1500 gives 500. It comes before followCaptures, whose message shows the
    // elapsed time.
    setElapsed(secondsForHostTime(now - std::min(now, m_startedAtHostTime)));
    followCaptures(system, mic);
    // followCaptures may just have found every capture ended; going on would replace its message.
    if (m_soundLost)
        return;

    // One text is shown at a time and the first match wins: a write error before a lost stream, a
    // lost stream before silence, and the computer before the microphone. At exactly 4.0 s nothing
    // is shown yet.
    if (m_elapsed > warningDelaySeconds) {
        // The counts only grow and each capture keeps its first error, so a write
        // error stays for the rest of the recording and "no audio" clears with the
        // first frame written.
        if (system.writeError)
            setNotSaving(RecordingTexts::notSaving(system.writeError->description()));
        else if (mic.writeError)
            setNotSaving(RecordingTexts::notSaving(mic.writeError->description()));
        else if (system.streamLost)
            setNotSaving(RecordingTexts::notSaving(RecordingTexts::callStreamEnded(*system.streamLost)));
        else if (mic.streamLost)
            setNotSaving(RecordingTexts::notSaving(RecordingTexts::micStreamEnded(*mic.streamLost)));
        else if (system.framesWritten + mic.framesWritten == 0)
            setNotSaving(RecordingTexts::noAudioReaching());
        else
            setNotSaving({});
    }

    setSystemLevel(m_systemCapture ? m_systemCapture->takePeak() : 0.0f);
    // Has to come before the check below, which reads the level set here.
    setMicLevel(m_micCapture ? m_micCapture->takePeak() : 0.0f);

    // The choice, whether or not a microphone capture runs.
    if (m_captureMic) {
        // The first quiet tick stores its time, and the hint appears once the quiet has lasted
        // more than 4 s. Quiet from second 10 on shows it just after second 14, and one tick at
        // 0.002 or louder starts the count afresh.
        if (m_micLevel < quietLevel) {
            if (!m_micQuietSince)
                m_micQuietSince = now;
            setMicSilent(secondsForHostTime(now - std::min(now, *m_micQuietSince)) > warningDelaySeconds);
        } else {
            m_micQuietSince.reset();
            setMicSilent(false);
        }
    }
}

// Does everything within the call, without an await, because the event loop is ending and could
// not be relied on to resume a coroutine.
void SessionRecorder::keepRecordingForQuit()
{
    if (m_state == State::idle || !m_folder)
        return;
    m_meterTimer.stop();
    // Blocking is fine now: the window is going. The files are kept, not mixed.
    stopBoth(std::exchange(m_systemCapture, nullptr), std::exchange(m_micCapture, nullptr));
    const QDateTime date = m_startedAt.value_or(m_parts.clock->wallTime());
    const RecordingFiles::KeptRawAudio kept = RecordingFiles::preserveRawAudio(m_folder->path(), m_titlePrefix, date);
    qCInfo(lcRecording) << "Quitting while recording; kept" << kept.names;
    // When a file could not be moved the folder stays, so the sound in it is not deleted.
    endRecording(kept.allMoved);
    setState(State::idle);
}

// Touches no member, so it needs no recorder to be alive when the worker finishes. The date is
// taken at the call, and waiting for a free worker does not shift it.
QCoro::Task<Result<QString, AudioMixer::MixFailure>> SessionRecorder::writeNotesOnlyAudio(QString prefix,
                                                                                          double seconds)
{
    QFuture<Result<QString, AudioMixer::MixFailure>> writing =
        QtConcurrent::run([prefix = std::move(prefix), seconds, now = QDateTime::currentDateTime()] {
            // The leading qualification reaches the free function, which the member of the same
            // name would otherwise hide.
            return ::quillora::writeNotesOnlyAudio(prefix, seconds, now);
        });
    co_return co_await writing;
}

// exchange stores the new value and returns the old one, so the signal goes out only on a real
// change and its receivers already read the new value. The setters below work alike.
void SessionRecorder::setCaptureSystem(bool capture)
{
    if (std::exchange(m_captureSystem, capture) != capture)
        emit captureSystemChanged();
}

// Does not start or stop a running capture; during a recording it decides only whether
// updateMeters looks for a silent microphone.
void SessionRecorder::setCaptureMic(bool capture)
{
    if (std::exchange(m_captureMic, capture) != capture)
        emit captureMicChanged();
}

// The identifier is not checked against the list here. It is looked up at the next start, so a
// running capture keeps its device.
void SessionRecorder::setSelectedInputUID(const QString &uid)
{
    if (std::exchange(m_selectedInputUID, uid) != uid)
        emit selectedInputUIDChanged();
}

void SessionRecorder::setState(State state)
{
    if (std::exchange(m_state, state) != state)
        emit stateChanged();
}

void SessionRecorder::setInputs(QList<AudioInputDevice> inputs)
{
    // Reading the microphones again often gives the same list, and then the views are not told to
    // update.
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    emit inputsChanged();
}

void SessionRecorder::setSystemLevel(float level)
{
    if (std::exchange(m_systemLevel, level) != level)
        emit systemLevelChanged();
}

void SessionRecorder::setMicLevel(float level)
{
    if (std::exchange(m_micLevel, level) != level)
        emit micLevelChanged();
}

void SessionRecorder::setElapsed(double seconds)
{
    if (std::exchange(m_elapsed, seconds) != seconds)
        emit elapsedChanged();
}

void SessionRecorder::setMicSilent(bool silent)
{
    if (std::exchange(m_micSilent, silent) != silent)
        emit micSilentChanged();
}

// Called on many ticks with the same text, which is announced once.
void SessionRecorder::setNotSaving(const QString &text)
{
    if (std::exchange(m_notSaving, text) != text)
        emit notSavingChanged();
}

// A start that passes its first checks clears the text, so the same failure met again is announced
// again.
void SessionRecorder::setLastError(const QString &text)
{
    if (std::exchange(m_lastError, text) != text)
        emit lastErrorChanged();
}

} // namespace quillora
