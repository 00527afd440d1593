/*
 * Puts together a recording session from fakes for the page tests, and drives it. The constructor
 * redirects TMPDIR first, then builds the recorder over the fake captures, then the model, which
 * borrows that recorder by pointer. What the session hands out comes back to the test through
 * results, sources, feedback and closed. The destructor takes the model down before the recorder
 * and then restores TMPDIR.
 */
#include "sessionfixture.h"

#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace quillora::test {

// The returned function keeps a pointer to this HeldMix, which must therefore outlive the recorder
// that holds the function. The fixture declares heldMix before recorder for that reason.
std::function<QCoro::Task<Result<void, AudioMixer::MixFailure>>(QList<AudioMixer::Track>, QString)> HeldMix::mix()
{
    return [this](QList<AudioMixer::Track> tracks, QString destination)
               -> QCoro::Task<Result<void, AudioMixer::MixFailure>> {
        if (holding) {
            // Counted before the wait, so a test can tell from held that a mix has reached the
            // gate.
            ++held;
            co_await gate.ask();
        }
        // Checked after the gate, so a held mix without tracks fails once it is let go and not
        // before.
        if (tracks.isEmpty())
            co_return Failure{AudioMixer::MixFailure(AudioMixer::MixError::nothingRecorded())};
        writeFile(destination, "mixed");
        co_return Result<void, AudioMixer::MixFailure>();
    };
}

SessionFixture::SessionFixture(Mirror mirror)
{
    previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // The microphone starts 0.01 s before the system's sound, so the two captures have different
    // starts.
    fake.system->firstBufferHostTime = hostTimeForSeconds(100.02);
    fake.mic->firstBufferHostTime = hostTimeForSeconds(100.01);
    fake.system->status.framesWritten = 48000;
    fake.mic->status.framesWritten = 44100;
    fake.inputs = {{7, QStringLiteral("alsa_input.usb-headset"), QStringLiteral("USB Headset")}};
    heldMix.holding = false;
    SessionRecorder::Parts recorderParts = fake.parts();
    recorderParts.mix = heldMix.mix();
    recorder = std::make_unique<SessionRecorder>(std::move(recorderParts));
    recorder->refreshInputs();

    auto fakePicker = std::make_unique<FakePicker>();
    // Taken before the mirror becomes the owner. The pointer is good for as long as the model's
    // mirror lives.
    picker = fakePicker.get();
    SessionModel::Parts parts;
    parts.recorder = recorder.get();
    if (mirror == Mirror::real) {
        // The unused fake is destroyed when the constructor ends, so the pointer to it is cleared.
        // mirrorAWindow needs the fake picker and can't be used in this mode.
        picker = nullptr;
        parts.mirror = std::make_unique<WindowMirror>();
    } else {
        parts.mirror = std::make_unique<WindowMirror>(WindowMirror::Parts{
            std::move(fakePicker), [this](const WindowTarget &target) -> std::unique_ptr<WindowFrameSource> {
                // The record is shared by the frame source and the test, which delivers frames
                // through it. A second pick adds another record, so the newest window is
                // sources.back().
                auto record = std::make_shared<SourceRecord>();
                record->windowId = target.windowId;
                sources.push_back(record);
                return std::make_unique<FakeSource>(record, std::nullopt);
            }});
    }
    parts.combine = [](QString, HostTime, QString, HostTime,
                       QString destination) -> QCoro::Task<Result<void, AudioMixer::MixFailure>> {
        writeFile(destination, "combined");
        co_return Result<void, AudioMixer::MixFailure>();
    };
    parts.writeNotesOnlyAudio = [this](QString prefix,
                                       double) -> QCoro::Task<Result<QString, AudioMixer::MixFailure>> {
        const QString file = temp.path() + u'/' + prefix + QStringLiteral(" (notes only).m4a");
        writeFile(file, "silence");
        co_return file;
    };
    parts.feedback = feedback;
    parts.saveRecordingCopy = [](const QString &) {};
    parts.now = [] { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 40)); };
    parts.openUrl = [](const QUrl &) {};
    parts.opensUrl = [](const QUrl &) { return false; };
    parts.copySecret = [](const QString &) {};
    model = std::make_unique<SessionModel>([this](SessionResult result) { results.push_back(std::move(result)); },
                                           std::move(parts));
    model->setClose([this] { ++closed; });
}

SessionFixture::~SessionFixture()
{
    // The mirror stops and the model goes while the members its callbacks write to still exist.
    // Events queued until then run next, before those members are destroyed.
    if (model)
        model->mirror()->stop();
    model.reset();
    QCoreApplication::processEvents();
    // A null value means TMPDIR was not set at all, which is different from set but empty, so it
    // is unset again and not written back as "".
    if (previousTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTemp);
}

void SessionFixture::mirrorAWindow(QColor colour, QSize size)
{
    model->mirror()->pickWindow();
    picker->pick(7, size);
    // The frame source may be made from the event loop, so events run before sources is looked at.
    QCoreApplication::processEvents();
    ASSERT_FALSE(sources.empty());
    ASSERT_TRUE(sources.back()->deliver);
    sources.back()->deliver(frameOf(colour, WindowMirror::outputSize(size)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->mirror()->surface().isNull(); }, test::waitCeiling()));
}

void SessionFixture::tickAt(double seconds)
{
    // The clock is set first, so that updateMeters finds the new time when it runs.
    fake.clock->elapsedSeconds = seconds;
    recorder->updateMeters();
}

} // namespace quillora::test
