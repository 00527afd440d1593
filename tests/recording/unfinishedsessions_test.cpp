/*
 * Puts on disk what a killed recording leaves and follows it through recovery: find() lists the
 * folders worth offering, offer() words the question, and save() or discard() settles it and
 * removes the folder. One test gets its folder from a real recorder and model torn down in
 * mid-mix; most others build theirs with leaveFolder(). A folder is found only once nothing holds
 * it, so a test must let go of its SessionFolder before calling find(). Saved sessions are judged
 * by the files in the recordings folder, most of them decoded again. The last test writes and
 * reads the journal alone.
 */
#include "recording/session/unfinishedsessions.h"

#include "ai/awaittask.h"
#include "fakemirrorparts.h"
#include "fakerecorderparts.h"
#include "mixedmedia.h"
#include "movieframes.h"
#include "recording/mirror/windowmirror.h"
#include "recording/recorder/sessionfolder.h"
#include "recording/recorder/sessionrecorder.h"
#include "recording/session/sessionjournal.h"
#include "recording/session/sessionmodel.h"
#include "recording/session/sessiontime.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::PendingAccess;

// The bytes of a capture file holding a tone, as a capture writes them.
QByteArray toneCapture(const QString &scratch, double frequencyHz, double seconds)
{
    // Named by frequency, so tones of 440 and 660 Hz can share a scratch folder; a second tone of
    // the same frequency would replace the first.
    const QString path = scratch + QStringLiteral("/tone-%1.caf").arg(frequencyHz);
    test::writeToneCaf(path, frequencyHz, 0.4, seconds);
    return test::readFile(path);
}

// Recordings' folders in a home of the test's own, with the real mixer and the real
// notes-only writer saving them.
class UnfinishedSessionsTest : public test::TempHomeTest {
protected:
    QString inProgress() const { return home.applicationFolder() + QStringLiteral("/recordings-in-progress"); }
    QString recordings() const { return home.applicationFolder() + QStringLiteral("/recordings"); }
    // Links to directories are listed as well, which the count in the test of what is left alone
    // relies on.
    QStringList folders() const { return QDir(inProgress()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    // A folder as a killed run leaves it: written, then no longer held.
    void leaveFolder(const RecordingFacts &facts, const QList<SessionItem> &items,
                     const std::function<void(const SessionFolder &)> &fill = {})
    {
        // An ASSERT here ends only this helper, not the test that called it; the test goes on,
        // already marked as failed.
        auto created = SessionFolder::create(inProgress());
        ASSERT_TRUE(created) << created.error().toStdString();
        // This pointer and the one in `created` keep the folder held until the helper returns.
        // Storing either elsewhere would hide the folder from find().
        const std::shared_ptr<SessionFolder> folder = *created;
        RecordingFacts written = facts;
        // Tests give bare file names, as the folder's own name is not known until it is created:
        // "system.caf" becomes its full path in there. The facts are copied first because the
        // caller's are const.
        for (AudioMixer::Track &track : written.tracks)
            track.path = folder->filePath(track.path);
        ASSERT_TRUE(folder->writeFacts(written));
        // Without items no journal is written at all.
        if (!items.isEmpty())
            ASSERT_TRUE(SessionJournal::write(*folder, items));
        // The default is an empty function, and calling that would throw.
        if (fill)
            fill(*folder);
    }

    // Saved names carry this time to the minute, with a dot for the colon: "2025-03-07 14.05". The
    // 12 seconds do not appear.
    const QDateTime started{QDate(2025, 3, 7), QTime(14, 5, 12)};
};

// A session killed while its sound was being mixed: nothing under the recording's
// name, and at the next start its captures and notes are offered, then saved as the
// session it was.
TEST_F(UnfinishedSessionsTest, ASessionKilledWhileSavedIsOfferedAndSavedWithItsNotes)
{
    QTemporaryDir scratch;
    test::FakeRecorderParts fake;
    fake.system->fileContents = toneCapture(scratch.path(), 440, 3);
    fake.mic->fileContents = toneCapture(scratch.path(), 660, 3);
    // Both captures begin at the same moment, so neither is shifted and the mix of two 3-second
    // tones is 3 seconds long.
    fake.system->firstBufferHostTime = hostTimeForSeconds(100.0);
    fake.mic->firstBufferHostTime = hostTimeForSeconds(100.0);
    fake.system->status.framesWritten = fake.mic->status.framesWritten = 144000;
    PendingAccess mixing; // the mix never finishes while the process lives
    int mixesBegun = 0;
    SessionRecorder::Parts recorderParts = fake.parts();
    recorderParts.mix = [&](QList<AudioMixer::Track>, QString) -> QCoro::Task<Result<void, AudioMixer::MixFailure>> {
        // Counted before the wait, so the test can tell that the mix has begun although it cannot
        // finish.
        ++mixesBegun;
        co_await mixing.ask();
        // Reached only when the test answers, after the recorder that was given this lambda has
        // gone. Nothing past the co_await may use a captured variable.
        co_return Failure{AudioMixer::MixFailure(AudioMixer::MixError::nothingRecorded())};
    };
    auto recorder = std::make_unique<SessionRecorder>(std::move(recorderParts));
    SessionModel::Parts parts;
    parts.recorder = recorder.get();
    parts.mirror = std::make_unique<WindowMirror>(WindowMirror::Parts{std::make_unique<test::FakePicker>(), {}});
    parts.openUrl = [](const QUrl &, std::function<void(bool)> done) { done(true); };
    parts.opensUrl = [](const QUrl &) { return false; };
    parts.copySecret = [](const QString &) {};
    auto model = std::make_unique<SessionModel>([](SessionResult) {}, std::move(parts));
    model->setLink(QStringLiteral("https://acme.zoom.us/j/123456789"));
    model->joinViaLink();
    test::awaitTask(model->startSession());
    ASSERT_EQ(model->phase(), SessionModel::Phase::live) << model->error().toStdString();
    fake.clock->elapsedSeconds = 2;
    recorder->updateMeters();
    model->appendNote(QStringLiteral("Budget is approved"), 1.5);
    model->markMoment();

    std::optional<bool> stopped;
    // Starts the stop without waiting for it, since it cannot end while the mix is pending. The
    // model is a parameter and not a capture because the lambda itself is gone after this
    // statement, while its coroutine is still suspended. After the co_await it must not touch the
    // model, which is destroyed by then.
    test::collectInto([](SessionModel &m) -> QCoro::Task<bool> {
        co_await m.stopSession();
        co_return true;
    }(*model), stopped);
    // The moment of the kill: the stop has got as far as the mix, and the mix has saved nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mixesBegun == 1; }, test::waitCeiling()));
    EXPECT_TRUE(UnfinishedSessions::find(inProgress()).isEmpty()) << "this run still holds it";
    EXPECT_TRUE(QDir(recordings()).entryList(QDir::Files).isEmpty()) << "nothing under the recording's name";

    // The process ends here: nothing of the session's own ending runs.
    model.reset();
    // After the model, which was given only a bare pointer to the recorder.
    recorder.reset();
    mixing.answer(true);
    // Lets the suspended coroutines run out while `stopped` and `mixing`, which they refer to,
    // still exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.has_value(); }, test::waitCeiling()));

    QList<UnfinishedSession> found = UnfinishedSessions::find(inProgress());
    ASSERT_EQ(found.size(), 1);
    const Alert offer = UnfinishedSessions::offer(found[0]);
    EXPECT_EQ(offer.text, QStringLiteral("“Zoom — 2025-03-07 14.05” wasn't saved"));
    EXPECT_EQ(offer.informativeText,
              QStringLiteral("Quillora closed while it was being recorded. It holds its sound, 1 note and 1 key moment. "
                             "Save it to your library as a session, or discard it?"));
    EXPECT_EQ(offer.buttons, (QStringList{QStringLiteral("Save Session"), QStringLiteral("Discard"),
                                          QStringLiteral("Not Now")}));

    // The session is moved into save(), so found[0] must not be read afterwards; what the test
    // needs of it is taken before.
    const auto saved = test::awaitTask(UnfinishedSessions::save(std::move(found[0])));

    ASSERT_TRUE(saved) << saved.error().toStdString();
    EXPECT_EQ(saved->recording.toLocalFile(), recordings() + QStringLiteral("/Zoom — 2025-03-07 14.05.m4a"));
    EXPECT_TRUE(saved->hasAudio);
    // The offer counted one note and one key moment; saved, the key moment is a note too, with a
    // text of its own.
    ASSERT_EQ(saved->notes.size(), 2u);
    EXPECT_EQ(saved->notes[0].text, QStringLiteral("Budget is approved"));
    EXPECT_DOUBLE_EQ(saved->notes[0].time, 1.5);
    EXPECT_EQ(saved->notes[1].text, QStringLiteral("\u2B50 Key moment"));
    const auto mixed = test::decodeAudio(saved->recording.toLocalFile());
    ASSERT_TRUE(mixed);
    EXPECT_NEAR(double(mixed->frameCount()) / mixed->sampleRateHz, 3.0, 0.1);
    EXPECT_GT(mixed->peak(0, 0.5, 2.5), 0.3) << "both captures' sound";
    EXPECT_TRUE(folders().isEmpty());
    EXPECT_TRUE(UnfinishedSessions::find(inProgress()).isEmpty()) << "offered once";
}

// The mix had finished before the crash: that file is the session's, with its notes.
TEST_F(UnfinishedSessionsTest, SoundSavedBeforeTheCrashIsTheSessionsRecording)
{
    const QString earlier = recordings() + QStringLiteral("/Teams — 2025-03-07 14.05.m4a");
    ASSERT_TRUE(QDir().mkpath(recordings()));
    test::writeToneM4a(earlier, 2);
    // The facts still list system.caf, but no such file is put in the folder, as after a finished
    // mix. The last field names the mixed file, and that alone makes this session one with sound.
    leaveFolder(RecordingFacts{QStringLiteral("Teams"), started, {{QStringLiteral("system.caf"), 5}}, earlier},
                {SessionItem::note(0.5, QStringLiteral("Hiring decision"))});

    QList<UnfinishedSession> found = UnfinishedSessions::find(inProgress());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].tracks.isEmpty()) << "its captures went once it was mixed";
    const auto saved = test::awaitTask(UnfinishedSessions::save(std::move(found[0])));

    ASSERT_TRUE(saved) << saved.error().toStdString();
    EXPECT_EQ(saved->recording.toLocalFile(), earlier);
    EXPECT_TRUE(saved->hasAudio);
    ASSERT_EQ(saved->notes.size(), 1u);
    // The whole listing is compared, so a second mix or a notes-only file beside the earlier one
    // would fail here.
    EXPECT_EQ(QDir(recordings()).entryList(QDir::Files), QStringList{QFileInfo(earlier).fileName()}) << "no second file";
    EXPECT_TRUE(folders().isEmpty());
}

// Killed during a "Video + audio" session: the window's movie, as far as its whole
// fragments go, is named with its length in the offer and laid over the sound.
TEST_F(UnfinishedSessionsTest, AKilledVideoSessionsMovieIsNamedWithItsLengthAndLaidOverItsSound)
{
    QTemporaryDir scratch;
    const QByteArray capture = toneCapture(scratch.path(), 440, 10);
    // The picture began half a second after the sound.
    const QByteArray movie = test::unfinishedMovie(scratch.path(), hostTimeForSeconds(100.5), 9.5, QSize(320, 180));
    // The sound starts at 100 s on the host clock and the picture at 100.5 s; 10 s of one and 9.5
    // s of the other both end at 110 s. The facts do not mention the movie: it is found by its
    // file name.
    leaveFolder(RecordingFacts{QStringLiteral("Zoom"), started, {{QStringLiteral("system.caf"), hostTimeForSeconds(100)}}, {}},
                {SessionItem::note(2, QStringLiteral("Roadmap"))}, [&](const SessionFolder &folder) {
                    test::writeFile(folder.filePath(QStringLiteral("system.caf")), capture);
                    test::writeFile(folder.filePath(QStringLiteral("video.mov")), movie);
                });

    QList<UnfinishedSession> found = UnfinishedSessions::find(inProgress());
    ASSERT_EQ(found.size(), 1);
    ASSERT_TRUE(found[0].movie);
    // What its whole fragments hold: at most the last 4 s are lost.
    const double movieSeconds = found[0].movie->seconds;
    // 9.5 s less the 4 s that may be lost is 5.5 s, and half a second of slack makes the limit 5.0
    // s. The length is copied out because save() takes the session, and the last frame is checked
    // against it.
    EXPECT_GE(movieSeconds, 9.5 - 4 - 0.5);
    EXPECT_EQ(UnfinishedSessions::offer(found[0]).informativeText,
              QStringLiteral("Quillora closed while it was being recorded. It holds its sound, a %1 video of the "
                             "meeting window and 1 note. Save it to your library as a session, or discard it?")
                  .arg(formatSessionTime(movieSeconds)));
    const auto saved = test::awaitTask(UnfinishedSessions::save(std::move(found[0])));

    ASSERT_TRUE(saved) << saved.error().toStdString();
    // With a movie to lay over the sound, the recording is a .mov in place of the usual .m4a.
    EXPECT_EQ(saved->recording.toLocalFile(), recordings() + QStringLiteral("/Zoom — 2025-03-07 14.05.mov"));
    EXPECT_TRUE(saved->hasAudio);
    EXPECT_EQ(QDir(recordings()).entryList(QDir::Files), QStringList{saved->recording.fileName()})
        << "the sound went into the movie";
    const std::optional<test::MovieFacts> facts = test::readMovie(saved->recording.toLocalFile());
    ASSERT_TRUE(facts);
    ASSERT_FALSE(facts->frameSeconds.isEmpty());
    // The movie's place comes from the two host times: 100.5 - 100 = 0.5 s of sound before the
    // first picture.
    EXPECT_NEAR(facts->frameSeconds.front(), 0.5, 0.01) << "placed after the sound's start";
    // A frame's time is its start, so one frame at 15 a second is added to reach the end. For 5.5
    // s of movie the end is at 6.0 s and the last frame starts near 5.93 s.
    EXPECT_NEAR(facts->frameSeconds.back() + 1.0 / 15, 0.5 + movieSeconds, 0.01) << "every whole fragment";
    EXPECT_TRUE(test::decodeAudio(saved->recording.toLocalFile())) << "with its sound";
    EXPECT_TRUE(folders().isEmpty());
}

// Without sound the movie is kept apart, beside the notes saved over a silent file.
TEST_F(UnfinishedSessionsTest, AKilledVideoSessionsMovieWithoutSoundIsKeptApart)
{
    QTemporaryDir scratch;
    const QByteArray movie = test::unfinishedMovie(scratch.path(), hostTimeForSeconds(100), 5, QSize(320, 180));
    // No tracks in the facts and no capture in the folder: the movie and one note are all there
    // is.
    leaveFolder(RecordingFacts{QStringLiteral("Session"), started, {}, {}},
                {SessionItem::note(1, QStringLiteral("Slides"))},
                [&](const SessionFolder &folder) { test::writeFile(folder.filePath(QStringLiteral("video.mov")), movie); });

    QList<UnfinishedSession> found = UnfinishedSessions::find(inProgress());
    ASSERT_EQ(found.size(), 1);
    const auto saved = test::awaitTask(UnfinishedSessions::save(std::move(found[0])));

    ASSERT_TRUE(saved) << saved.error().toStdString();
    // False although a recording exists: its file is silent and only carries the notes.
    EXPECT_FALSE(saved->hasAudio);
    EXPECT_TRUE(QFileInfo::exists(recordings() + QStringLiteral("/Session 2025-03-07 14.05 (video).mov")))
        << QDir(recordings()).entryList(QDir::Files).join(u", ").toStdString();
    EXPECT_TRUE(folders().isEmpty());
}

// No sound survived (or none was recorded): the notes and screenshots are saved over
// a silent file, as a session whose sound could not be saved.
TEST_F(UnfinishedSessionsTest, WithoutSoundTheNotesAndScreenshotsAreSavedOverASilentFile)
{
    QImage screenshot(320, 180, QImage::Format_RGB32);
    screenshot.fill(Qt::blue);
    leaveFolder(RecordingFacts{QStringLiteral("Session"), started, {}, {}},
                {SessionItem::note(12, QStringLiteral("Action items")), SessionItem::capture(20, screenshot)});

    QList<UnfinishedSession> found = UnfinishedSessions::find(inProgress());
    ASSERT_EQ(found.size(), 1);
    // Sound is left out of the sentence when there is none, and each kind of item is counted by
    // itself.
    EXPECT_EQ(UnfinishedSessions::offer(found[0]).informativeText,
              QStringLiteral("Quillora closed while it was being recorded. It holds 1 note and 1 screenshot. Save it to "
                             "your library as a session, or discard it?"));
    const auto saved = test::awaitTask(UnfinishedSessions::save(std::move(found[0])));

    ASSERT_TRUE(saved) << saved.error().toStdString();
    EXPECT_FALSE(saved->hasAudio);
    EXPECT_TRUE(saved->recording.fileName().endsWith(QStringLiteral("(notes only).m4a")));
    const auto silent = test::decodeAudio(saved->recording.toLocalFile());
    ASSERT_TRUE(silent);
    // The last item is the screenshot at 20 s, so the silent file runs to 20 + 5 = 25 s. The note
    // at 12 s has no say in it.
    EXPECT_NEAR(double(silent->frameCount()) / silent->sampleRateHz, 25.0, 0.2) << "five seconds past the last item";
    ASSERT_EQ(saved->captures.size(), 1u);
    EXPECT_DOUBLE_EQ(saved->captures[0].time, 20);
    // Compared exactly, so the screenshot's colour must come through the journal unchanged.
    EXPECT_EQ(saved->captures[0].image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_TRUE(folders().isEmpty());
}

// Only folders no process holds, named as the recorder names them, that keep
// something: the rest are left alone or, when empty, removed.
TEST_F(UnfinishedSessionsTest, OnlyWhatAKilledRunLeftIsOfferedAndEmptyFoldersGo)
{
    leaveFolder(RecordingFacts{QStringLiteral("Session"), started, {}, {}}, {}); // nothing to keep
    // `held` stays in scope to the end of the test, which keeps the folder in use during find().
    auto held = SessionFolder::create(inProgress());                               // a recording of this run
    ASSERT_TRUE(held);
    // The mark makes this folder worth offering, so only its being held can keep it out of the
    // result.
    SessionJournal::write(**held, {SessionItem::mark(3)});
    ASSERT_TRUE(QDir().mkpath(inProgress() + QStringLiteral("/not-a-session")));
    QTemporaryDir elsewhere;
    test::writeFile(elsewhere.filePath(QStringLiteral("notes.json")), R"({"items":[{"id":"x","kind":"mark"}]})");
    // The link has the form of a session's name and leads to a journal with a mark in it, so only
    // its being a link can rule it out.
    ASSERT_TRUE(QFile::link(elsewhere.path(),
                            inProgress() + QStringLiteral("/session-6F9619FF-8B86-D011-B42D-00C04FC964FF")));

    EXPECT_TRUE(UnfinishedSessions::find(inProgress()).isEmpty());

    EXPECT_EQ(folders().size(), 3) << "the empty one went; the held one, the stranger and the link stay";
    // Neither offering nor clearing up may reach through the link to the folder it points at.
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("notes.json"))));
}

// GIVEN a folder with a capture and a mark, WHEN it is discarded, THEN the folder goes and nothing
// appears among the recordings.
TEST_F(UnfinishedSessionsTest, DiscardRemovesEverythingItKept)
{
    leaveFolder(RecordingFacts{QStringLiteral("Session"), started, {{QStringLiteral("mic.caf"), 1}}, {}},
                {SessionItem::mark(3)}, [](const SessionFolder &folder) {
                    // These bytes are no sound file, yet find() counts the track below: it does
                    // not depend on the capture being playable.
                    test::writeFile(folder.filePath(QStringLiteral("mic.caf")), QByteArray(8192, 's'));
                });
    QList<UnfinishedSession> found = UnfinishedSessions::find(inProgress());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].tracks.size(), 1);

    UnfinishedSessions::discard(found[0]);

    EXPECT_TRUE(folders().isEmpty());
    EXPECT_TRUE(QDir(recordings()).entryList(QDir::Files).isEmpty());
}

// The journal names its screenshots itself: what its list says of a file is not
// followed.
TEST(SessionJournal, ItemsComeBackInOrderAndOnlyTheJournalsOwnScreenshotsAreRead)
{
    test::TempHome home;
    auto created = SessionFolder::create(home.applicationFolder() + QStringLiteral("/recordings-in-progress"));
    ASSERT_TRUE(created);
    // A reference into what `created` owns, so `created` must stay alive as long as the folder is
    // used.
    const SessionFolder &folder = **created;
    QImage red(64, 36, QImage::Format_RGB32);
    red.fill(Qt::red);
    // One item of each kind, in order of time, so a lost, swapped or retyped item shows up in the
    // checks below.
    const QList<SessionItem> items{SessionItem::note(1, QStringLiteral("First")), SessionItem::capture(2, red),
                                   SessionItem::mark(3)};
    ASSERT_TRUE(SessionJournal::write(folder, items));

    const QList<SessionItem> read = SessionJournal::read(folder);

    // An ASSERT, as the lines below index the list and would run past its end if an item were
    // missing.
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].text, QStringLiteral("First"));
    EXPECT_EQ(read[1].kind, SessionItem::Kind::capture);
    EXPECT_EQ(read[1].image.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(read[2].kind, SessionItem::Kind::mark);
    EXPECT_DOUBLE_EQ(read[2].time, 3);

    // A list pointing a screenshot at a file outside, and at no file.
    test::writeFile(folder.filePath(QStringLiteral("notes.json")),
                    R"({"items":[{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","kind":"capture","time":1,)"
                    R"("image":"../../../../etc/passwd"}]})");
    // The item is dropped whole rather than returned as a screenshot without a picture.
    EXPECT_TRUE(SessionJournal::read(folder).isEmpty());
}

} // namespace
} // namespace quillora
