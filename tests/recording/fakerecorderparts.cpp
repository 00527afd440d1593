/*
 * Plays the recorder's captures, microphone access and mixer from values the test sets, and notes
 * what the recorder asked of them. FakeRecorderParts::parts() hands out factories whose captures
 * share the system or mic script with the test, so a script can be changed while its capture runs.
 * The closures point back into the FakeRecorderParts, which must therefore outlive the recorder
 * built from them.
 */
#include "fakerecorderparts.h"

#include "support/temphome.h"

#include <QCoroSignal>

namespace quillora::test {

Result<void, CaptureStartError> FakeCapture::start(const QString &filePath)
{
    const std::lock_guard lock(m_script->lock);
    // Set before the failure is looked at, so it means a start was attempted, not that it
    // succeeded.
    m_script->started = true;
    if (m_script->startFailure)
        return Failure{*m_script->startFailure};
    m_path = filePath;
    writeFile(filePath, m_script->fileContents);
    return {};
}

std::optional<AudioMixer::Track> FakeCapture::stop()
{
    const std::lock_guard lock(m_script->lock);
    m_script->stopped = true;
    if (!m_script->firstBufferHostTime)
        return std::nullopt;
    return AudioMixer::Track{m_path, *m_script->firstBufferHostTime};
}

CaptureWriteStatus FakeCapture::writeStatus() const
{
    const std::lock_guard lock(m_script->lock);
    CaptureWriteStatus status = m_script->status;
    // The script's first buffer time shows only after a start, and a time set in `status` itself
    // takes precedence.
    if (m_script->started && !status.firstBufferHostTime)
        status.firstBufferHostTime = m_script->firstBufferHostTime;
    return status;
}

float FakeCapture::takePeak()
{
    const std::lock_guard lock(m_script->lock);
    if (m_script->peaks.empty())
        return 0;
    // With peaks {0.2, 0.5}, successive calls give 0.2, 0.5, 0.5: the index stops at the last
    // entry while the tick runs on.
    return m_script->peaks[std::min(m_tick++, m_script->peaks.size() - 1)];
}

QCoro::Task<bool> PendingAccess::ask()
{
    ++asked;
    // The coroutine is suspended here until the signal comes, so answer() has to follow ask(); an
    // earlier answer would reach nobody.
    const bool granted = co_await qCoro(this, &PendingAccess::answered);
    co_return granted;
}

void PendingAccess::answer(bool granted) { emit answered(granted); }

SessionRecorder::Parts FakeRecorderParts::parts()
{
    SessionRecorder::Parts parts;
    parts.captures.system = [this] {
        ++systemCapturesMade;
        return std::unique_ptr<RecorderCapture>(std::make_unique<FakeCapture>(system));
    };
    parts.captures.microphone = [this](std::optional<std::uint32_t> deviceId) {
        ++micCapturesMade;
        {
            const std::lock_guard lock(mic->lock);
            mic->deviceId = deviceId;
        }
        return std::unique_ptr<RecorderCapture>(std::make_unique<FakeCapture>(mic));
    };
    parts.clock = clock;
    parts.listInputs = [this] { return inputs; };
    parts.askMicrophoneAccess = [this]() -> QCoro::Task<bool> {
        ++accessAsked;
        co_return true;
    };
    parts.mix = [this](QList<AudioMixer::Track> tracks, QString destination)
        -> QCoro::Task<Result<void, AudioMixer::MixFailure>> {
        // Noted ahead of both failures, so refused mixes are counted too.
        mixes.append(tracks);
        if (mixFailure)
            co_return Failure{*mixFailure};
        if (tracks.isEmpty())
            co_return Failure{AudioMixer::MixFailure(AudioMixer::MixError::nothingRecorded())};
        if (writeMix)
            writeMix(destination);
        else
            writeFile(destination, "mixed");
        co_return Result<void, AudioMixer::MixFailure>();
    };
    return parts;
}

} // namespace quillora::test
