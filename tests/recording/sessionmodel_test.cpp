#include "recording/session/sessionmodel.h"

#include "ai/awaittask.h"
#include "export/exportfeedback.h"
#include "fakemirrorparts.h"
#include "fakerecorderparts.h"
#include "mixedmedia.h"
#include "recording/mirror/windowmirror.h"
#include "recording/session/sessionsummary.h"
#include "recording/session/sessiontime.h"
#include "support/environmentoverride.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillora {
namespace {

using Phase = SessionModel::Phase;
using SaveFormat = SessionModel::SaveFormat;
using test::FakePicker;
using test::SourceRecord;

// ---- the clock text and the summary -------------------------------------------------

TEST(FormatSessionTime, IsTheApplicationsTimeLabel)
{
    // Seconds are cut and not rounded, the hour appears from 3600 on, and a time below zero is
    // shown as 0:00.
    const std::pair<double, const char *> cases[] = {
        {0, "0:00"}, {599.99, "9:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {-1, "0:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatSessionTime(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(SessionSummary, TellsTheLengthTheKindAndTheCountsThenTheErrorAndTheOfferOfACopy)
{
    // The facts run in this order: length in seconds, file, whether it has sound, notes,
    // screenshots, key moments, error, and last the seconds the window was in the movie, where
    // that is shorter than the whole.
    struct Case {
        const char *name;
        SessionSummaryFacts facts;
        QString text;
        QStringList buttons;
    };
    const QString want = QStringLiteral("Want the %1 file too? Save a copy anywhere — or later via Export → Recording File.");
    // Lengths are cut to whole seconds: 727.9 is 12 × 60 + 7.9 and reads 12:07, and 3725 is 3600 +
    // 2 × 60 + 5 and reads 1:02:05. With sound, the file's extension decides between video and
    // audio, and ".MOV" does not match. Without sound there is no file worth copying, so the offer
    // and its button go, and the error takes their place in the text.
    const Case cases[] = {
        {"a movie, in the plural",
         {727.9, QStringLiteral("/r/Zoom — 2025-03-07 14.05.mov"), true, 3, 1, 2, {}},
         QStringLiteral("12:07 video · 3 notes · 1 screenshot · 2 key moments\n\n") + want.arg(u"video"),
         {QStringLiteral("Done"), QStringLiteral("Save a Copy…")}},
        {"a movie whose window closed part way",
         {34.6, QStringLiteral("/r/Zoom — 2025-03-07 14.05.mov"), true, 1, 0, 0, {}, 10.4},
         QStringLiteral("0:34 video · 1 note · 0 screenshots · 0 key moments\n\nThe meeting window was in the movie "
                        "for 0:10 of the 0:34; it closed, and the rest is sound only.\n\n")
             + want.arg(u"video"),
         {QStringLiteral("Done"), QStringLiteral("Save a Copy…")}},
        {"sound, singular only for exactly one",
         {5, QStringLiteral("/r/Session 2025-03-07 14.05.m4a"), true, 1, 0, 1, {}},
         QStringLiteral("0:05 audio · 1 note · 0 screenshots · 1 key moment\n\n") + want.arg(u"audio"),
         {QStringLiteral("Done"), QStringLiteral("Save a Copy…")}},
        {"a movie's extension in capitals is not a movie",
         {5, QStringLiteral("/r/Session.MOV"), true, 0, 0, 0, {}},
         QStringLiteral("0:05 audio · 0 notes · 0 screenshots · 0 key moments\n\n") + want.arg(u"audio"),
         {QStringLiteral("Done"), QStringLiteral("Save a Copy…")}},
        {"notes only, with an error, offers no copy",
         {3725, QStringLiteral("/r/Session — 2025-03-07 14.05 (notes only).m4a"), false, 2, 0, 0,
          QStringLiteral("Choose the meeting window first to capture screenshots.")},
         QStringLiteral("1:02:05 notes only (no audio) · 2 notes · 0 screenshots · 0 key moments\n\n"
                        "Choose the meeting window first to capture screenshots."),
         {QStringLiteral("Done")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Alert alert = sessionSummary(c.facts);
        EXPECT_EQ(alert.style, Alert::Style::informational);
        EXPECT_EQ(alert.text, QStringLiteral("Session saved to your library"));
        EXPECT_EQ(alert.informativeText, c.text);
        EXPECT_EQ(alert.buttons, c.buttons);
    }
}

// ---- the model, over fakes ----------------------------------------------------------

// Alerts answered with the button the test chooses; each noted with whether the
// session window had closed by then.
class AnsweringFeedback final : public ExportFeedback {
public:
    // The window's state is copied at the moment of the alert. Read after the stop it would be
    // true in either order, and the test could not tell which came first.
    int showAlert(const Alert &alert) override
    {
        alerts.push_back(alert);
        closedBeforeAlert.push_back(*windowClosed);
        return answer;
    }
    void revealFile(const QString &) override {}

    std::vector<Alert> alerts;
    std::vector<bool> closedBeforeAlert;
    // The position of the pressed button: 0 is "Done", 1 is "Save a Copy…".
    int answer = 0;
    // Points to the fixture's flag and must be set before the first alert, because showAlert
    // dereferences it.
    const bool *windowClosed = nullptr;
};

// The arguments of one call to combine, in the order they were passed.
struct Combination {
    QString video;
    HostTime videoStart = 0;
    QString audio;
    HostTime audioStart = 0;
    QString destination;
};

// A session over a recorder with fake captures (both hearing sound, the clock at
// 7 March 2025 14:05), a mirror with a fake picker and frame sources, a combine that
// writes its destination, a notes-only writer that writes its file, and alerts the
// test answers. The system's temporary folder and the recordings folder are the test's.
class SessionModelTest : public test::TempHomeTest {
protected:
    // The recorder already exists here, but it shares these captures with the fake, so the start
    // times still reach it. The feedback gets its flag before there is a model that could show an
    // alert.
    SessionModelTest()
    {
        fake.system->firstBufferHostTime = hostTimeForSeconds(100.02);
        fake.mic->firstBufferHostTime = hostTimeForSeconds(100.01);
        feedback->windowClosed = &windowClosed;
        model = makeModel();
    }
    ~SessionModelTest() override
    {
        // The model goes first, while the recorder, sources and results it works with still exist.
        // Events it left queued then run before those members are destroyed.
        model.reset();
        QCoreApplication::processEvents();
    }

    // Makes a fresh model over the same recorder. When a test assigns it to model, the new one is
    // built before the old one is destroyed, and the picker already points to the new model's.
    std::unique_ptr<SessionModel> makeModel()
    {
        auto picker = std::make_unique<FakePicker>();
        this->picker = picker.get();
        SessionModel::Parts parts;
        parts.recorder = &recorder;
        parts.mirror = std::make_unique<WindowMirror>(WindowMirror::Parts{
            std::move(picker), [this](const WindowTarget &target) -> std::unique_ptr<WindowFrameSource> {
                // The list is not cleared for a new model or a new pick, so the current window is
                // found at its end.
                auto record = std::make_shared<SourceRecord>();
                record->windowId = target.windowId;
                sources.push_back(record);
                return std::make_unique<test::FakeSource>(record, std::nullopt);
            }});
        parts.combine = [this](QString video, HostTime videoStart, QString audio, HostTime audioStart,
                               QString destination) -> QCoro::Task<Result<void, AudioMixer::MixFailure>> {
            // Noted before the failure is looked at, so a combination that fails is counted too.
            combinations.push_back({video, videoStart, audio, audioStart, destination});
            if (combineFailure)
                co_return Failure{AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(*combineFailure))};
            test::writeFile(destination, "combined");
            co_return Result<void, AudioMixer::MixFailure>();
        };
        parts.writeNotesOnlyAudio = [this](QString prefix,
                                           double seconds) -> QCoro::Task<Result<QString, AudioMixer::MixFailure>> {
            notesOnly.push_back({prefix, seconds});
            // The wait keeps the model in its saving phase long enough for a test to act
            // meanwhile. The call was noted before it, so a second save that wrongly got through
            // would show in notesOnly.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5)); // as a real write, later
            if (notesOnlyFailure)
                co_return Failure{AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(*notesOnlyFailure))};
            const QString file = recordings() + u'/' + prefix + QStringLiteral(" — 2025-03-07 14.05 (notes only).m4a");
            test::writeFile(file, "silence");
            co_return file;
        };
        parts.feedback = feedback;
        parts.saveRecordingCopy = [this](const QString &recording) { copies.append(recording); };
        parts.now = [] { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 40)); };
        auto made = std::make_unique<SessionModel>(
            [this](SessionResult result) { results.push_back(std::move(result)); }, std::move(parts));
        made->setClose([this] { windowClosed = true; });
        return made;
    }

    QString recordings() const { return home.applicationFolder() + QStringLiteral("/recordings"); }
    // Sorted by name, so a test can compare the whole list in a fixed order.
    QStringList recordingsFiles(const QStringList &patterns = {QStringLiteral("*.m4a"), QStringLiteral("*.mov")}) const
    {
        return QDir(recordings()).entryList(patterns, QDir::Files, QDir::Name);
    }
    // The movies still where sessions record them: beside the captures, in the data
    // folder, or in the system's temporary folder.
    QStringList temporaryMovies() const
    {
        // Both places are searched, so a movie forgotten in one of them can't pass for one that
        // was cleaned up.
        QStringList movies = QDir(temp.path()).entryList({QStringLiteral("session-video-*.mov")}, QDir::Files);
        const QDir inProgress(home.applicationFolder() + QStringLiteral("/recordings-in-progress"));
        for (const QString &folder : inProgress.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo::exists(inProgress.filePath(folder + QStringLiteral("/video.mov"))))
                movies.append(folder + QStringLiteral("/video.mov"));
        }
        return movies;
    }
    // One folder stands for each session not yet settled. An empty list means there is nothing
    // left to offer for recovery.
    QStringList sessionFolders() const
    {
        return QDir(home.applicationFolder() + QStringLiteral("/recordings-in-progress"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    void tickAt(double seconds)
    {
        // The clock is set before updateMeters, which has the recorder take up the new time.
        fake.clock->elapsedSeconds = seconds;
        recorder.updateMeters();
    }
    // The person picks a 640 × 360 window; a first frame of it is shown.
    void givenAWindowIsMirrored()
    {
        model->mirror()->pickWindow();
        picker->pick(7, QSize(640, 360));
        // The frame source may be made from the event loop, and deliverFrame needs it at the end
        // of sources.
        QCoreApplication::processEvents();
        deliverFrame(1);
    }
    void deliverFrame(double atSeconds)
    {
        // The times count from 100 s, the base of the captures' starts at 100.01 and 100.02. A
        // frame at 2 therefore has host time 102 and lies 1.99 s after the earlier capture.
        sources.back()->deliver(test::frameOf(Qt::blue, QSize(640, 360), hostTimeForSeconds(100 + atSeconds)));
        QCoreApplication::processEvents();
    }
    void start()
    {
        test::awaitTask(model->startSession());
        // A failed ASSERT leaves this helper and not the test, which goes on with a session that
        // isn't live. The model's message is printed to explain what follows.
        ASSERT_EQ(model->phase(), Phase::live) << model->error().toStdString();
    }
    void stop() { test::awaitTask(model->stopSession()); }

    // The folder and the override of TMPDIR come before the recorder and the model, so they are in
    // place when those are built and outlast them.
    QTemporaryDir temp;
    test::EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    test::FakeRecorderParts fake;
    SessionRecorder recorder{fake.parts()};
    FakePicker *picker = nullptr;
    std::vector<std::shared_ptr<SourceRecord>> sources;
    std::vector<Combination> combinations;
    // While set, combinations fail with this text. notesOnlyFailure does the same for the
    // notes-only writer.
    std::optional<QString> combineFailure;
    std::vector<std::pair<QString, double>> notesOnly;
    std::optional<QString> notesOnlyFailure;
    std::shared_ptr<AnsweringFeedback> feedback = std::make_shared<AnsweringFeedback>();
    QStringList copies;
    std::vector<SessionResult> results;
    bool windowClosed = false;
    std::unique_ptr<SessionModel> model;
};

TEST_F(SessionModelTest, StartsInSetupWithTheFieldsAPersonExpects)
{
    EXPECT_EQ(model->phase(), Phase::setup);
    EXPECT_EQ(model->platform(), QStringLiteral("Session"));
    EXPECT_EQ(model->saveFormat(), SaveFormat::audio);
    EXPECT_EQ(model->joinMethod(), SessionModel::JoinMethod::link);
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_EQ(SessionModel::saveFormatName(SaveFormat::video), QStringLiteral("Video + audio"));
    EXPECT_EQ(SessionModel::saveFormatName(SaveFormat::audio), QStringLiteral("Audio only"));
    EXPECT_EQ(SessionModel::joinMethodName(SessionModel::JoinMethod::zoom), QStringLiteral("Zoom ID"));
}

TEST_F(SessionModelTest, ARecorderThatDoesNotStartLeavesTheSessionInSetupWithItsError)
{
    // With both kinds of sound turned off the recorder has nothing to start, and its message has
    // to come through as the model's own error.
    recorder.setCaptureSystem(false);
    recorder.setCaptureMic(false);

    test::awaitTask(model->startSession());

    EXPECT_EQ(model->phase(), Phase::setup);
    EXPECT_EQ(model->error(), QStringLiteral("Choose at least one thing to record."));
}

TEST_F(SessionModelTest, NotesAreTimedWhenTheirTypingBeganAndBlankOnesAddNothing)
{
    start();
    // The clock stands at 25 for the whole test, so a note at 10.0 can have its time from nowhere
    // but the draft's start.
    tickAt(25);

    // typed from 10.0 s, submitted at 25.0 s
    model->setDraft(QStringLiteral("  Budget is approved\n"));
    model->setDraftStartedAt(10.0);
    model->commitDraft();
    // only white space and line breaks
    model->setDraft(QStringLiteral(" \n\t \u2028"));
    model->setDraftStartedAt(12.0);
    model->commitDraft();
    EXPECT_TRUE(model->draft().isEmpty()) << "the field empties even when nothing was added";
    // The start time of 12.0 has to go together with the blank text. Left behind, it would date
    // "Follow up" at 12 and not at 25.
    EXPECT_FALSE(model->draftStartedAt());
    // no typing time: the recorder's time now
    model->setDraft(QStringLiteral("Follow up"));
    model->commitDraft();

    ASSERT_EQ(model->items().size(), 2);
    EXPECT_EQ(model->items()[0].text, QStringLiteral("Budget is approved"));
    EXPECT_DOUBLE_EQ(model->items()[0].time, 10.0);
    EXPECT_EQ(model->items()[1].text, QStringLiteral("Follow up"));
    EXPECT_DOUBLE_EQ(model->items()[1].time, 25.0);
    // Two notes need different ids even when they are made at the same clock time.
    EXPECT_NE(model->items()[0].id, model->items()[1].id);
}

TEST_F(SessionModelTest, AFailedScreenshotsMessageStaysThroughMarksAndReachesTheSummary)
{
    start();
    tickAt(3);
    // No window was picked, so this adds no item and leaves a message. The two marks after it
    // succeed and must not wipe that message, as the summary is where the person may first read
    // it.
    model->captureScreenshot();
    EXPECT_EQ(model->error(), QStringLiteral("Choose the meeting window first to capture screenshots."));
    EXPECT_TRUE(model->items().isEmpty());
    tickAt(4);
    model->markMoment();
    model->markMoment();

    stop();

    ASSERT_EQ(feedback->alerts.size(), 1u);
    // The length is the last clock time, 4 s. The failed screenshot does not count among the
    // screenshots.
    EXPECT_TRUE(feedback->alerts[0].informativeText.contains(
        QStringLiteral("0:04 audio · 0 notes · 0 screenshots · 2 key moments\n\nChoose the meeting window first")));
}

TEST_F(SessionModelTest, ScreenshotsAreCopiesOfTheMirroredWindowAndClearTheError)
{
    givenAWindowIsMirrored();
    start();
    model->captureScreenshot(); // fine
    tickAt(2);
    // Stopping the mirror takes its picture away, so the next capture fails and sets the error
    // that the last one must clear.
    model->mirror()->stop();
    model->captureScreenshot(); // no window any more
    ASSERT_FALSE(model->error().isEmpty());
    givenAWindowIsMirrored();
    model->captureScreenshot();

    EXPECT_TRUE(model->error().isEmpty());
    // The first and the third capture. The failed one in between left no item.
    ASSERT_EQ(model->items().size(), 2);
    EXPECT_EQ(model->items()[1].kind, SessionItem::Kind::capture);
    // Taken with the clock at 2, while the frame it shows was delivered for second 1: a capture is
    // timed when it is taken.
    EXPECT_DOUBLE_EQ(model->items()[1].time, 2.0);
    EXPECT_EQ(model->items()[1].image.size(), QSize(640, 360));
    EXPECT_EQ(model->items()[1].image.pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(SessionModelTest, TheResultCarriesNotesAndMarksInOrderAndTheCapturesApart)
{
    givenAWindowIsMirrored();
    start();
    tickAt(12);
    model->setDraft(QStringLiteral("Decision on hiring"));
    // The draft began at 5 but is committed after the mark made at 12. Its place in the list
    // follows the commit and its time the typing, so the times need not rise from item to item.
    model->setDraftStartedAt(5.0);
    model->markMoment();
    model->captureScreenshot();
    model->commitDraft();

    stop();

    ASSERT_EQ(results.size(), 1u);
    const SessionResult &result = results[0];
    // The mark and the note are listed here and the screenshot just in captures, so of three items
    // two remain.
    ASSERT_EQ(result.notes.size(), 2u);
    EXPECT_EQ(result.notes[0].text, QStringLiteral("\u2B50 Key moment"));
    EXPECT_DOUBLE_EQ(result.notes[0].time, 12.0);
    EXPECT_EQ(result.notes[1].text, QStringLiteral("Decision on hiring"));
    EXPECT_DOUBLE_EQ(result.notes[1].time, 5.0) << "items keep the order they were made in";
    ASSERT_EQ(result.captures.size(), 1u);
    EXPECT_DOUBLE_EQ(result.captures[0].time, 12.0);
    EXPECT_EQ(result.captures[0].image.size(), QSize(640, 360));
    EXPECT_TRUE(feedback->alerts[0].informativeText.startsWith(
        QStringLiteral("0:12 audio · 1 note · 1 screenshot · 1 key moment")));
}

TEST_F(SessionModelTest, ASavedSessionClosesTheWindowThenSumsItUpAndCanSaveACopy)
{
    start();
    tickAt(8);
    feedback->answer = 1; // "Save a Copy…"

    stop();

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(model->phase(), Phase::setup);
    EXPECT_TRUE(windowClosed);
    ASSERT_EQ(feedback->alerts.size(), 1u);
    // Read from the copy made inside the alert, as the flag itself is true by now either way.
    EXPECT_TRUE(feedback->closedBeforeAlert[0]) << "the summary comes once the window has gone";
    // The copy is made from the delivered file, passed as a local path and not as a URL.
    EXPECT_EQ(copies, QStringList{results[0].recording.toLocalFile()});
    EXPECT_EQ(fake.mixes.size(), 1);
}

TEST_F(SessionModelTest, VideoWithNoWindowMirroredRecordsSoundOnlyWithoutAMessage)
{
    model->setSaveFormat(SaveFormat::video);
    start();
    EXPECT_TRUE(model->error().isEmpty());
    // With no window there is no movie to write, so no temporary file is started. The stop then
    // has nothing to combine and delivers the M4A.
    EXPECT_FALSE(model->videoTempURL());

    stop();

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(QFileInfo(results[0].recording.toLocalFile()).suffix(), QStringLiteral("m4a"));
    EXPECT_TRUE(combinations.empty());
    EXPECT_TRUE(feedback->alerts[0].informativeText.startsWith(QStringLiteral("0:00 audio ·")));
}

TEST_F(SessionModelTest, ARecordingAlreadyRunningIsTakenOverWithThePlatformAsItsPrefix)
{
    // Started on the recorder itself, before the session knows of it, so start below meets a
    // recorder that is already running.
    test::awaitTask(recorder.start()); // the compact recorder's
    ASSERT_EQ(recorder.state(), SessionRecorder::State::recording);
    tickAt(30);

    start();
    // A restart would have made a second capture and lost the first 30 seconds.
    EXPECT_EQ(fake.systemCapturesMade, 1) << "not restarted";
    EXPECT_EQ(recorder.titlePrefix(), QStringLiteral("Session"));
    stop();

    ASSERT_EQ(results.size(), 1u);
    // The name begins with the session's platform, which the takeover wrote into the recorder's
    // title prefix.
    EXPECT_EQ(results[0].recording.fileName(), QStringLiteral("Session 2025-03-07 14.05.m4a"));
    EXPECT_EQ(recorder.state(), SessionRecorder::State::idle);
}

// The saved file's length when only the notes are kept.
TEST_F(SessionModelTest, NotesOnlyLastsFiveSecondsPastTheLastItemAndAtLeastTheRecording)
{
    struct Case {
        const char *name;
        double elapsed;
        std::optional<double> lastItem;
        double seconds;
    };
    // The length is the larger of the recording's time and the last item's time plus 5, and no
    // item counts as an item at 0. So 3 s gives 5, an item at 42.3 gives 47.3 against 30, and one
    // at 10 gives 15, which loses to 60.
    const Case cases[] = {
        {"no items, a short recording", 3, std::nullopt, 5},
        {"no items, a longer recording", 30, std::nullopt, 30},
        {"an item at 42.3 s", 30, 42.3, 47.3},
        {"an item well before the end", 60, 10, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notesOnly.clear();
        fake.clock->elapsedSeconds = 0;
        model = makeModel();
        start();
        if (c.lastItem) {
            tickAt(*c.lastItem);
            model->markMoment();
        }
        // In the third case this sets the clock back from 42.3 to 30. The item then lies past the
        // end of the recording, which is the case where the five seconds decide.
        tickAt(c.elapsed);

        test::awaitTask(model->saveNotesOnly());

        ASSERT_EQ(notesOnly.size(), 1u);
        EXPECT_EQ(notesOnly[0].first, QStringLiteral("Session"));
        EXPECT_NEAR(notesOnly[0].second, c.seconds, 1e-9);
        ASSERT_FALSE(results.empty());
        EXPECT_FALSE(results.back().hasAudio);
        // The cases share one recorder. One still running would be taken over by the next start,
        // which would then not begin a recording of its own.
        test::awaitTask(recorder.stop());
    }
}

TEST_F(SessionModelTest, SoundThatCouldNotBeSavedKeepsTheSessionLiveAndTheNextStopSavesTheNotes)
{
    fake.mixFailure = AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("disk full")));
    start();
    model->setDraft(QStringLiteral("Typed while stopping"));
    // A start of 0 is a real time and not a missing one, so the draft counts as begun with the
    // recording.
    model->setDraftStartedAt(0);

    stop();

    EXPECT_EQ(model->phase(), Phase::live);
    EXPECT_TRUE(model->recordingFailed());
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(model->error().startsWith(QStringLiteral("Couldn't save the recording:"))) << model->error().toStdString();
    // The draft became an item before the sound failed, so the failure costs no text.
    EXPECT_EQ(model->items().size(), 1) << "the draft was kept as a note";

    // The mix would still fail. Because the recording is already marked as failed, this stop goes
    // to the notes-only writer and doesn't try the sound again.
    stop();

    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].hasAudio);
    EXPECT_TRUE(results[0].recording.fileName().endsWith(QStringLiteral("(notes only).m4a")));
    EXPECT_FALSE(model->recordingFailed());
    // No sound was kept, so the summary has no button for saving a copy.
    EXPECT_EQ(feedback->alerts[0].buttons, QStringList{QStringLiteral("Done")});
    EXPECT_TRUE(feedback->alerts[0].informativeText.contains(QStringLiteral("notes only (no audio)")));
}

TEST_F(SessionModelTest, NotesThatCouldNotBeSavedKeepTheSessionLiveAndASecondSaveWaitsForTheFirst)
{
    start();
    notesOnlyFailure = QStringLiteral("disk full");
    test::awaitTask(model->saveNotesOnly());
    // A failed save puts the phase back from saving to live, so the person can try again with the
    // notes still there.
    EXPECT_EQ(model->phase(), Phase::live);
    EXPECT_EQ(model->error(), QStringLiteral("Couldn't save the notes: disk full"))
        << model->error().toStdString();

    notesOnlyFailure.reset();
    std::optional<bool> first;
    // The model is passed as a parameter and not captured. The lambda is destroyed at the end of
    // this statement while its coroutine is still waiting, and a capture would go with it, whereas
    // the parameter lives on in the coroutine.
    test::collectInto([](SessionModel &m) -> QCoro::Task<bool> {
        co_await m.saveNotesOnly();
        co_return true;
    }(*model), first);
    EXPECT_EQ(model->phase(), Phase::saving);
    // The first save is still in the writer's short wait. This call must see the saving phase and
    // start no second write.
    test::awaitTask(model->saveNotesOnly()); // a second click meanwhile
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, test::waitCeiling()));

    EXPECT_EQ(results.size(), 1u) << "delivered once";
    // One call for the save that failed and one for the save that worked. A third would be the
    // second click's.
    EXPECT_EQ(notesOnly.size(), 2u);
}

// Every way a stopped session ends, with the files each leaves.
TEST_F(SessionModelTest, EachEndingDeliversItsFileAndLeavesTheOthersWhereTheyBelong)
{
    const QString m4a = QStringLiteral("Session 2025-03-07 14.05.m4a");
    const QString combinedMovie = QStringLiteral("Session 2025-03-07 14.05.mov");
    const QString keptMovie = QStringLiteral("Session 2025-03-07 14.05 (video).mov");
    // A case sets the format and the failures, then names the delivered file, the files left and
    // whether a combination was tried. A movie that can't be combined is kept under "(video)"
    // beside the audio.
    struct Case {
        const char *name;
        SaveFormat format;
        bool mirrored;
        bool combineFails;
        bool soundFails;
        std::optional<QString> delivered; // none: no result
        QStringList filesLeft;
        bool combined;
    };
    // filesLeft is in name order, where the space before "(video)" comes ahead of the full stop in
    // ".m4a". The audio case has a window too, which shows that the format and not the mirror
    // decides about a movie. In the last case there is no audio to combine with, so combine isn't
    // called.
    const Case cases[] = {
        {"movie and audio combined", SaveFormat::video, true, false, false, combinedMovie, {combinedMovie}, true},
        {"combination failed", SaveFormat::video, true, true, false, m4a, {keptMovie, m4a}, true},
        {"audio, no movie", SaveFormat::audio, true, false, false, m4a, {m4a}, false},
        {"no audio file", SaveFormat::video, true, false, true, std::nullopt, {keptMovie}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Files left by the case before would take the plain names and push this case's on to (2).
        QDir(recordings()).removeRecursively();
        results.clear();
        combinations.clear();
        feedback->alerts.clear();
        combineFailure = c.combineFails ? std::optional(QStringLiteral("no room")) : std::nullopt;
        fake.mixFailure = c.soundFails
            ? std::optional(AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("no room"))))
            : std::nullopt;
        model = makeModel();
        model->setSaveFormat(c.format);
        if (c.mirrored)
            givenAWindowIsMirrored();

        start();
        if (c.format == SaveFormat::video) {
            ASSERT_TRUE(model->videoTempURL());
            // The frame from picking the window came before the start. This one comes after it and
            // is the movie's first, at host time 102.
            deliverFrame(2);
            struct stat info {};
            // Looked at while the session is live, because after the stop the temporary file has
            // moved or is gone.
            ASSERT_EQ(stat(QFile::encodeName(*model->videoTempURL()).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << "a call's picture is the user's alone";
        }
        stop();

        EXPECT_EQ(recordingsFiles(), c.filesLeft);
        // Whatever the ending, the movie has left the temporary places: combined, or kept in the
        // recordings folder.
        EXPECT_TRUE(temporaryMovies().isEmpty()) << temporaryMovies().join(u',').toStdString();
        EXPECT_FALSE(model->videoTempURL());
        EXPECT_EQ(combinations.size(), c.combined ? 1u : 0u);
        if (!c.delivered) {
            // Without sound nothing is delivered yet. The session stays live so that its notes can
            // still be saved, though its movie has already been moved.
            EXPECT_TRUE(results.empty());
            EXPECT_EQ(model->phase(), Phase::live);
            EXPECT_TRUE(model->recordingFailed());
            test::awaitTask(model->saveNotesOnly()); // ends the session before the next case
            continue;
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].recording.fileName(), *c.delivered);
        EXPECT_EQ(QFileInfo(results[0].recording.toLocalFile()).absolutePath(), recordings());
        EXPECT_TRUE(results[0].hasAudio);
        EXPECT_EQ(model->phase(), Phase::setup);
        if (c.combined) {
            // The combination gets the M4A under its final name and writes beside it. The starts
            // of 102 and 100.01 are passed on, which lets it place the picture 1.99 s after the
            // sound.
            EXPECT_EQ(combinations[0].audio, recordings() + u'/' + m4a);
            EXPECT_EQ(combinations[0].destination, recordings() + u'/' + combinedMovie);
            EXPECT_EQ(combinations[0].videoStart, hostTimeForSeconds(102)) << "the movie's first frame, the first after the start";
            EXPECT_EQ(combinations[0].audioStart, hostTimeForSeconds(100.01)) << "the earlier capture's start";
        }
        if (c.combineFails) {
            // The session did end and deliver, yet the error stays set, so that the summary can
            // say why there is no movie.
            EXPECT_EQ(model->error(), QStringLiteral("Couldn't combine the video (no room); saved the audio instead."));
            EXPECT_TRUE(feedback->alerts[0].informativeText.contains(model->error()));
        }
    }
}

TEST_F(SessionModelTest, ASecondMovieKeptInTheSameMinuteTakesTheNextNumber)
{
    // The sound is never saved, so each session's movie is kept apart.
    fake.mixFailure = AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("no room")));
    for (int session = 0; session < 2; ++session) {
        model = makeModel();
        model->setSaveFormat(SaveFormat::video);
        givenAWindowIsMirrored();
        start();
        deliverFrame(2);
        stop();
        ASSERT_TRUE(model->recordingFailed());
        // Ends the failed session, so that the next round begins with the notes saved and a new
        // session in the same minute.
        test::awaitTask(model->saveNotesOnly());
    }

    // The number comes after "(video)". The numbered movie is listed first because a space sorts
    // before a full stop.
    EXPECT_EQ(recordingsFiles({QStringLiteral("*.mov")}),
              (QStringList{QStringLiteral("Session 2025-03-07 14.05 (video) (2).mov"),
                           QStringLiteral("Session 2025-03-07 14.05 (video).mov")}));
}

TEST_F(SessionModelTest, AMovieThatCannotBeKeptIsNamedInTheError)
{
    model->setSaveFormat(SaveFormat::video);
    givenAWindowIsMirrored();
    start();
    deliverFrame(2);
    // Copied before the stop, while the session still has the movie's path to compare with the
    // message.
    const QString movie = *model->videoTempURL();
    // The recordings folder can't be made: neither the sound nor the movie get there.
    QDir(recordings()).removeRecursively();
    test::writeFile(recordings(), "not a folder");

    stop();

    EXPECT_TRUE(model->recordingFailed());
    EXPECT_TRUE(model->error().endsWith(QStringLiteral(" The video is still at “%1”.").arg(movie)))
        << model->error().toStdString();
    // A movie that can't be moved must not be deleted either: the message sends the person to this
    // very path.
    EXPECT_TRUE(QFileInfo::exists(movie));
}

// The sound server went away 18.7 s in while the clock showed 52 s: the summary
// tells what the file holds.
TEST_F(SessionModelTest, TheSummaryGivesTheLengthOfWhatTheFileHolds)
{
    // Writes a real, playable tone of 18.7 s, so there is a length to be read from the file. It is
    // cut to 0:18 and takes the place of the 0:52 the clock would give.
    fake.writeMix = [](const QString &destination) { test::writeToneM4a(destination, 18.7); };
    start();
    tickAt(52);

    stop();

    ASSERT_EQ(feedback->alerts.size(), 1u);
    EXPECT_TRUE(feedback->alerts[0].informativeText.startsWith(QStringLiteral("0:18 audio ·")))
        << feedback->alerts[0].informativeText.toStdString();
}

// Each note, key moment and screenshot is on disk beside the captures once made, so
// a crash loses none; once the session is saved they go with the captures.
TEST_F(SessionModelTest, ItemsAreKeptBesideTheCapturesAsTheyAreMadeUntilTheSessionIsSaved)
{
    givenAWindowIsMirrored();
    start();
    // The folder is there from the start of the session, before the first item needs it.
    ASSERT_EQ(sessionFolders().size(), 1);
    tickAt(3);
    model->setDraft(QStringLiteral("Budget is approved"));
    model->commitDraft();
    tickAt(5);
    model->markMoment();
    model->captureScreenshot();

    // Everything is read while the session is still live, as a crash at this point would leave it.
    const QString folder = home.applicationFolder() + QStringLiteral("/recordings-in-progress/") + sessionFolders()[0];
    const QJsonArray items = QJsonDocument::fromJson(test::readFile(folder + QStringLiteral("/notes.json")))
                                 .object()
                                 .value(QStringLiteral("items"))
                                 .toArray();
    // The list follows the order of making: the note at 3 s, then the mark and the screenshot at 5
    // s.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Budget is approved"));
    EXPECT_DOUBLE_EQ(items[0].toObject().value(QStringLiteral("time")).toDouble(), 3.0);
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("mark"));
    // The item holds a file name relative to the session's folder. The picture itself lies beside
    // notes.json and must be readable already.
    const QString screenshot = folder + u'/' + items[2].toObject().value(QStringLiteral("image")).toString();
    EXPECT_EQ(QImage(screenshot).size(), QSize(640, 360));

    stop();

    ASSERT_EQ(results.size(), 1u);
    // The picked window gave the model an image and the stop delivered it in the result, so the
    // copy on disk has served its purpose.
    EXPECT_TRUE(sessionFolders().isEmpty()) << "saved, so nothing is left to offer";
}

TEST_F(SessionModelTest, ADiscardedSessionLeavesNothingToOffer)
{
    // With the sound failing, the stop leaves the session unsettled, which is the state in which
    // discarding matters.
    fake.mixFailure = AudioMixer::MixFailure(AudioMixer::MixError::exportFailed(QStringLiteral("no room")));
    start();
    model->markMoment();
    stop();
    ASSERT_TRUE(model->recordingFailed());
    EXPECT_EQ(sessionFolders().size(), 1) << "its notes wait for the person's answer";

    model->discardSession();

    // Discarding removes the folder with the mark in it, although nothing was ever saved from this
    // session.
    EXPECT_TRUE(sessionFolders().isEmpty());
}

} // namespace
} // namespace quillora
