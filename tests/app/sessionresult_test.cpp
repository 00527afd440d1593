/*
 * Runs a finished meeting session through the main window's controller and checks what the library
 * holds afterwards. The controller asks the fake window to open and hands it a completion; save()
 * calls that completion with a SessionResult, and the controller opens the recording, adds its
 * notes, asks for a transcription when there is sound and has the screenshots stored. Player,
 * notes and transcription are checked straight after save(), while frames and the alert arrive
 * later through the event loop and are waited for. A window has to be opened before anything can
 * be saved.
 */
#include "app/mainwindowcontroller.h"

#include "ai/brief/extractionpipeline.h"
#include "app/appevents.h"
#include "capture/frametextreader.h"
#include "exportfakes.h"
#include "player/framecaptureadapter.h"
#include "player/playerfixture.h"
#include "settings/searchableindex.h"
#include "settings/systemsearchindexer.h"
#include "noopenfilepanel.h"
#include "support/eventually.h"
#include "support/waitceiling.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::NoOpenFilePanel;

// The meeting-session window as the toolbar opens it: it keeps the completion of
// its first opening, as the real one does while it stays open.
class FakeSessionWindow final : public SessionWindowOpener {
public:
    // Counts each call but keeps just the first completion; one passed later is dropped, so save()
    // goes on answering the first opening.
    void openSessionWindow(std::function<void(SessionResult)> done) override
    {
        ++openings;
        if (!completion)
            completion = std::move(done);
    }
    // Needs an earlier openSessionWindow: calling an empty std::function throws
    // std::bad_function_call. The completion stays in place, so it can be called again for the
    // next session.
    void save(const SessionResult &result) { completion(result); }

    int openings = 0;
    std::function<void(SessionResult)> completion;
};

QImage screenshot(Qt::GlobalColor colour)
{
    QImage image(64, 36, QImage::Format_RGB32);
    // A QImage made from a size and format has uninitialised pixels, so it is filled before use.
    image.fill(colour);
    return image;
}

// Session screenshots are stored without AI; a reader that finds nothing shows that
// none is asked.
class BlankFrameReader final : public FrameTextReader {
public:
    QCoro::Task<FrameContent> extractFrameContent(QImage, QByteArray) override { co_return FrameContent{}; }
    QCoro::Task<std::optional<QString>> performOCR(QImage) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> annotateOCRText(QString) override { co_return std::nullopt; }
};

// A main window over a player model whose captures are stored by the real capture
// service in a real store.
class SessionResultTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Put in place before makeModel, so that the model can be made with it.
        nextCaptureService = std::make_unique<FrameCaptureAdapter>(*db, std::make_shared<BlankFrameReader>());
        model = makeModel();
        auto window = std::make_unique<FakeSessionWindow>();
        // The controller takes ownership of the window below; this plain pointer stays valid as
        // long as the controller lives.
        sessionWindow = window.get();
        controller = std::make_unique<MainWindowController>(MainWindowCollaborators{
            events,
            *model,
            [this] {
                // The request handler returns an empty provider list, so an extraction would find
                // no AI to ask.
                return std::make_unique<ExtractionPipeline>([](ExtractionPipeline::Request) { return QList<AIProvider *>(); },
                                                            *db, searchIndexer, [] {});
            },
            std::make_unique<NoOpenFilePanel>(),
            fakes.makeExporters(),
            fakes.makeDialogs(),
            std::move(window),
            [this] { ++transcriptions; },
            db.get(),
        });
    }
    void TearDown() override
    {
        // The controller holds a reference to the model and a pointer to the store, both from the
        // base fixture, so it has to go before the base tears them down. sessionWindow dangles
        // from here on.
        controller.reset();
        PlayerTest::TearDown();
    }

    AppEvents events;
    // Declared before searchIndexer, which is built on it: members are made in the order of their
    // declaration and destroyed in reverse.
    SearchableIndex index{home.path() + QStringLiteral("/system-search-index.json")};
    SystemSearchIndexer searchIndexer{index};
    test::ExportFakes fakes;
    FakeSessionWindow *sessionWindow = nullptr;
    int transcriptions = 0;
    std::unique_ptr<MainWindowController> controller;
};

TEST_F(SessionResultTest, ASavedSessionOpensPausedWithItsNotesTranscriptionAndFrames)
{
    // One saved session and what it must lead to: noteTimes and transcriptions are expected
    // results, the other fields are input. The notes go in at 30, 5 and 12.5 seconds and must be
    // listed as 5, 12.5, 30.
    struct Case {
        const char *name;
        const char *file;
        bool hasAudio;
        std::vector<SessionResult::Note> notes;
        std::vector<SessionResult::Capture> captures;
        std::vector<double> noteTimes;
        int transcriptions;
    };
    const std::vector<Case> cases{
        {"3 notes, no sound, 2 screenshots", "silent.mp4", false,
         {{30, QStringLiteral("third")}, {5, QStringLiteral("first")}, {12.5, QStringLiteral("second")}},
         {{4, screenshot(Qt::red)}, {9, screenshot(Qt::blue)}}, {5, 12.5, 30}, 0},
        {"nothing but sound", "call.m4a", true, {}, {}, {}, 1},
    };
    ASSERT_TRUE(controller->canRecordSession());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The controller and its counter outlive a round, so the count starts again at zero for
        // each case.
        transcriptions = 0;
        // In the second round the fake keeps the completion of the first, so this also shows that
        // one completion can serve two sessions.
        controller->openSessionWindow();
        const QUrl recording = QUrl::fromLocalFile(makeFile(QString::fromUtf8(c.file)));
        // The clock is read in whole seconds on both sides of the save, so a note's creation time
        // must lie between the two readings, ends included.
        const std::int64_t before = QDateTime::currentSecsSinceEpoch();
        sessionWindow->save(SessionResult{recording, c.hasAudio, c.notes, c.captures});
        const std::int64_t after = QDateTime::currentSecsSinceEpoch();

        ASSERT_TRUE(model->currentVideo());
        EXPECT_EQ(player->source, recording);
        EXPECT_FALSE(player->playing) << "the user lands on a paused recording";
        std::vector<double> times;
        for (const Note &note : model->notes()) {
            times.push_back(note.timestampSeconds);
            EXPECT_EQ(note.createdAt, model->notes().front().createdAt) << "one creation time for all";
            EXPECT_EQ(note.updatedAt, note.createdAt);
            EXPECT_TRUE(note.createdAt >= before && note.createdAt <= after);
        }
        EXPECT_EQ(times, c.noteTimes);
        EXPECT_EQ(transcriptions, c.transcriptions);

        // The frames are stored one after another off the window's turn, then listed.
        EXPECT_TRUE(c.captures.empty() || model->capturedFrames().empty()) << "listed only once all are stored";
        // Waiting runs the event loop, which the storing needs to go on. For the sound-only case
        // the wanted size is 0, so the two frames of the recording before must no longer be
        // listed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->capturedFrames().size() == c.captures.size(); }, test::waitCeiling()));
        for (size_t i = 0; i < c.captures.size(); ++i) {
            // The sizes are equal by now, so the index is in range. Frames are compared by
            // position: 4 seconds first, then 9, as they were captured.
            const CapturedFrame &frame = model->capturedFrames()[i];
            EXPECT_EQ(frame.timestampSeconds, c.captures[i].time);
            EXPECT_EQ(frame.videoId, model->currentVideo()->id);
            EXPECT_TRUE(QFileInfo::exists(frame.imagePath)) << qPrintable(frame.imagePath);
        }
    }
    EXPECT_EQ(sessionWindow->openings, 2) << "a second opening only brings the window forward";
}

TEST_F(SessionResultTest, ARecordingTheLibraryRefusedStoresNothingAndSaysSo)
{
    // GIVEN a store that refuses every new video
    raw("CREATE TRIGGER refuse_videos BEFORE INSERT ON videos BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger is in place before the session is saved, so the insert of its recording is the
    // one that fails.
    controller->openSessionWindow();
    const QUrl recording = QUrl::fromLocalFile(makeFile(QStringLiteral("Session 2025-03-07 14.05.m4a")));

    // WHEN a session with a note and a screenshot is saved
    sessionWindow->save(SessionResult{recording, true, {{5, QStringLiteral("kept?")}}, {{4, screenshot(Qt::red)}}});

    // THEN the person is told where the file is, and nothing was stored on it
    ASSERT_EVENTUALLY_EQ(fakes.feedback->alerts.size(), 1u);
    // Looked at after the alert has arrived, when the refusal has been dealt with; an earlier look
    // could pass merely because nothing had happened yet.
    EXPECT_EQ(count("SELECT count(*) FROM notes"), 0);
    EXPECT_TRUE(model->capturedFrames().empty());
    // This session has sound, which led to one transcription for call.m4a in the test above, so
    // the zero here comes from the refusal.
    EXPECT_EQ(transcriptions, 0);
    EXPECT_EQ(fakes.feedback->alerts[0].style, Alert::Style::warning);
    EXPECT_EQ(fakes.feedback->alerts[0].text,
              QStringLiteral("The session was saved as “Session 2025-03-07 14.05.m4a” in the recordings folder, but it "
                             "couldn't be added to the library."));
}

} // namespace
} // namespace quillora
