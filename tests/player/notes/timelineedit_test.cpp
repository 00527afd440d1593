/*
 * Checks the edit state that the timeline holds for a capture: it outlives reloads, saves through
 * the player model, and goes away with its capture or when another video opens. A test fetches a
 * state by capture id, types into it, changes the store or the model, and then looks at the state,
 * the rows and the stored record. Captures written straight to the store reach the timeline after
 * the model has loaded them.
 */
#include "capture/formulacorrectionservice.h"
#include "player/notes/timelinemodel.h"
#include "player/playerfixture.h"

#include <QSignalSpy>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::PlayerTest;

// The timeline of an open local file with two captures, "board" at 10 s and "slide"
// at 30 s, over the player model and its store.
class TimelineEditTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        model->openLocalFile(QUrl::fromLocalFile(makeFile(u"talk.mp4"_s)));
        videoId = model->currentVideo()->id;
        // "board" has both texts, so an edit has something to correct, while "slide" has none.
        addCapture(u"board"_s, 10, u"x2"_s, u"$$x2$$"_s);
        addCapture(u"slide"_s, 30, std::nullopt, std::nullopt);
        model->loadCapturedFrames();
        timeline.setViewModel(model.get());
    }
    // Writes to the store alone, so a test that wants the new row has to call loadCapturedFrames()
    // afterwards.
    void addCapture(const QString &id, double at, std::optional<QString> ocr, std::optional<QString> annotation)
    {
        ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{id, videoId, at, u"/c/"_s + id + u".png"_s, ocr, annotation, 1})
                        .ok());
    }
    // Reads the record back past the model, so it shows what was really written. An unknown id is
    // recorded as a failure and gives an empty frame, which lets the caller run on to its own
    // checks.
    CapturedFrame storedFrame(const QString &id)
    {
        for (const CapturedFrame &frame : db->fetchCapturedFrames(videoId).valueOr({})) {
            if (frame.id == id)
                return frame;
        }
        ADD_FAILURE() << "no stored capture " << id.toStdString();
        return {};
    }

    TimelineModel timeline;
    QString videoId;
};

TEST_F(TimelineEditTest, AnEditAndItsOpenSheetSurviveAnotherCaptureArrivingAndReloads)
{
    CaptureEditState *board = timeline.editState(u"board"_s);
    ASSERT_TRUE(board);
    const int boardRow = 0;
    // The role has to be readable both as a plain QObject pointer and as the exact type, so both
    // conversions are checked.
    EXPECT_EQ(timeline.data(timeline.index(boardRow), TimelineModel::EditStateRole).value<QObject *>(), board);
    EXPECT_EQ(timeline.data(timeline.index(boardRow), TimelineModel::EditStateRole).value<CaptureEditState *>(), board);
    board->begin();
    board->setEditAnnotation(u"$$x^2$$"_s);
    board->setShowRawOCR(true);
    board->setEditOCR(u"x^2"_s);
    board->openToolsSheet();
    EXPECT_EQ(timeline.sheetState(), board);

    // The spies start once the sheet is open, so they see just what the reloads cause.
    QSignalSpy resets(&timeline, &QAbstractItemModel::modelReset);
    QSignalSpy sheetMoves(&timeline, &TimelineModel::sheetStateChanged);
    // As the visual timeline does: a capture stored before the edited one, then a reload.
    addCapture(u"early"_s, 2, u"early text"_s, std::nullopt);
    model->loadCapturedFrames();
    model->loadNotes();
    model->loadCapturedFrames();

    EXPECT_TRUE(resets.isEmpty());
    // The capture at 2 s takes row 0 and pushes "board" to row 1, so a state tied to the row
    // number would now belong to the wrong capture.
    EXPECT_EQ(timeline.editState(u"board"_s), board) << "the same state, not a fresh one";
    EXPECT_TRUE(board->isEditing());
    EXPECT_EQ(board->editAnnotation(), u"$$x^2$$"_s);
    EXPECT_EQ(board->editOCR(), u"x^2"_s);
    EXPECT_TRUE(board->showRawOCR());
    EXPECT_TRUE(board->showToolsSheet());
    EXPECT_EQ(timeline.sheetState(), board);
    EXPECT_TRUE(sheetMoves.isEmpty());
    EXPECT_FALSE(timeline.editState(u"early"_s)->isEditing());
}

TEST_F(TimelineEditTest, SaveWritesBothTextsThroughTheModelAndTheRowThenHoldsTheStoredRecord)
{
    CaptureEditState *board = timeline.editState(u"board"_s);
    board->begin();
    board->setEditAnnotation(u"$$x^2$$"_s);
    // A text of blanks alone counts as absent and is stored as NULL, not as two spaces.
    board->setEditOCR(u"  "_s);
    board->save();

    // The store can be read right after save(), without processing events, because the write is
    // done within the call.
    const CapturedFrame stored = storedFrame(u"board"_s);
    EXPECT_EQ(stored.annotation, u"$$x^2$$"_s);
    EXPECT_EQ(stored.ocrText, std::nullopt);
    EXPECT_EQ(board->frame().annotation, u"$$x^2$$"_s) << "the reload handed the row the stored record";
    EXPECT_EQ(board->frame().ocrText, std::nullopt);
    EXPECT_EQ(timeline.data(timeline.index(0), TimelineModel::AnnotationRole).toString(), u"$$x^2$$"_s);
    EXPECT_FALSE(board->isEditing());
    // The correction went to the same store, from the record as it was before Save.
    const auto corrections = db->fetchRecentFormulaCorrections(5).valueOr({});
    // Up to five corrections were asked for, so a second one written by the same save would show
    // up here.
    ASSERT_EQ(corrections.size(), 1u);
    EXPECT_EQ(corrections[0].aiOutput, u"$$x2$$"_s);
    EXPECT_EQ(corrections[0].ocrText, u"x2"_s);
    EXPECT_EQ(corrections[0].videoId, videoId);

    // A refused write: no message, and the row shows what is really stored.
    raw("CREATE TRIGGER refuse BEFORE UPDATE ON captured_frames BEGIN SELECT RAISE(ABORT, 'refused'); END");
    board->begin();
    board->setEditAnnotation(u"lost"_s);
    board->save();
    // The refused text is dropped and the reload brings back the result of the first save. Editing
    // ends all the same.
    EXPECT_EQ(board->frame().annotation, u"$$x^2$$"_s);
    EXPECT_FALSE(board->isEditing());
}

TEST_F(TimelineEditTest, DeletingTheEditedCaptureClosesItsSheetAndDropsItsState)
{
    CaptureEditState *board = timeline.editState(u"board"_s);
    board->begin();
    board->setEditAnnotation(u"typed"_s);
    board->openToolsSheet();
    // Going from the tools sheet to the annotation sheet leaves a sheet open at the moment the
    // capture is deleted.
    board->openFromToolsSheet(CaptureEditState::Sheet::Annotation);
    QSignalSpy sheets(board, &CaptureEditState::sheetsChanged);
    // QPointer becomes null when its object is destroyed, so it can be asked about after the
    // deletion, when `board` itself must no longer be used.
    QPointer<CaptureEditState> watched(board);

    model->deleteCapturedFrame(u"board"_s);
    EXPECT_EQ(sheets.size(), 1);
    EXPECT_EQ(timeline.sheetState(), nullptr);
    // The timeline gives up the state at once, while the object itself lives until its deferred
    // deletion is handled.
    EXPECT_EQ(timeline.editState(u"board"_s), nullptr);
    // No event loop runs here, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());

    // The capture back under the same id is a new row with a fresh state.
    addCapture(u"board"_s, 10, u"x2"_s, u"$$x2$$"_s);
    model->loadCapturedFrames();
    ASSERT_TRUE(timeline.editState(u"board"_s));
    EXPECT_FALSE(timeline.editState(u"board"_s)->isEditing());
    EXPECT_TRUE(db->fetchRecentFormulaCorrections(5).valueOr({}).empty()) << "nothing was saved";
}

TEST_F(TimelineEditTest, NotesHaveNoEditStateAndAnotherVideoStartsFromNone)
{
    addNote(videoId, "n", 20, "between");
    model->loadNotes();
    ASSERT_EQ(timeline.count(), 3);
    // The note at 20 s sits between the captures at 10 and 30 s, which makes it row 1.
    EXPECT_EQ(timeline.data(timeline.index(1), TimelineModel::EditStateRole).value<QObject *>(), nullptr);
    // An edit is left open on purpose, to show that it does not keep its row or state alive when
    // the video changes.
    timeline.editState(u"slide"_s)->begin();

    model->openLocalFile(QUrl::fromLocalFile(makeFile(u"other.mp4"_s)));
    EXPECT_EQ(timeline.count(), 0);
    EXPECT_EQ(timeline.editState(u"slide"_s), nullptr);
}

} // namespace
} // namespace quillora
