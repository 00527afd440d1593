/*
 * Drives a player model's note list, capture texts and timeline against an SQL store and a clock
 * moved by hand. A fixture test calls the model, checks the list it shows, and compares that with
 * the store, for notes after settle() has let posted writes through. These tests start from the
 * same two notes, "at ten" and "at twenty", so expected lists build on those texts. The functions
 * that order timeline items, format times and judge edits are tested on plain values without the
 * fixture. One test attaches a TimelineModel to the player model and watches its row signals.
 */
#include "player/notes/noterules.h"
#include "player/notes/timelinemodel.h"
#include "player/playerfixture.h"

#include <QSignalSpy>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::PlayerTest;

// Reduces notes to their texts in list order, so that one comparison checks content, order and
// number together.
std::vector<QString> bodies(const std::vector<Note> &notes)
{
    std::vector<QString> found;
    for (const Note &note : notes)
        found.push_back(note.body);
    return found;
}

// A local file open with notes at 10 s and 20 s in the store; the index call of
// the open is behind us.
class NotesTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("talk.mp4"))));
        videoId = model->currentVideo()->id;
        addNote(videoId, "ten", 10, "at ten");
        addNote(videoId, "twenty", 20, "at twenty");
        // The two notes went straight into the store, so the model has to load them before its
        // list can show them.
        model->loadNotes();
        // The order matters: 3 s let the index call of the open fire, and clearing the record
        // afterwards leaves a test with just the calls it causes itself.
        clock->advance(3s);
        indexCalls.clear();
    }

    // Asks the store, not the model, and does not process events, so a write that is still posted
    // is not seen. A failed read is reported as a test failure and gives an empty list, because
    // the result must not be dereferenced then.
    std::vector<QString> storedBodies()
    {
        auto stored = db->fetchNotes(videoId);
        EXPECT_TRUE(stored.ok());
        return stored.ok() ? bodies(*stored) : std::vector<QString>{};
    }
    // Every write the model posted has reached the store.
    void settle() { drainEvents(); }
    // The store refuses every change of `what` ("INSERT", "UPDATE" or "DELETE") on notes.
    void refuse(const char *what)
    {
        // The single arg() fills every %1, so "INSERT" gives a trigger named refuse_INSERT that
        // fires before INSERT. Having the operation in the name lets one test install several.
        raw(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(QLatin1String(what))
                .toStdString());
    }

    QString videoId;
};

TEST_F(NotesTest, AnAddedNoteShowsAtOnceInTimeOrderAndIsStoredAfterTheCallReturns)
{
    // A new note takes the current position as its time: 12.5 puts it between the notes at 10 and
    // 20.
    model->setCurrentTime(12.5);
    model->addNote(QStringLiteral("between"));
    model->setCurrentTime(20);
    // This note and the next tie with the stored one at 20 s. Ties keep the order of adding, so
    // both end up behind "at twenty".
    model->addNote(QStringLiteral("also at twenty"));
    model->addNote(QStringLiteral("  kept as given "));

    const std::vector<QString> shown{"at ten", "between", "at twenty", "also at twenty", "  kept as given "};
    EXPECT_EQ(bodies(model->notes()), shown);
    EXPECT_EQ(storedBodies().size(), 2u) << "nothing is written before the call returns";
    settle();
    EXPECT_EQ(storedBodies(), shown);
    EXPECT_EQ(model->notes()[1].videoId, videoId);
    // Exact equality works because the clock does not move by itself between the call and this
    // check.
    EXPECT_EQ(model->notes()[1].createdAt, clock->nowSeconds());
    EXPECT_EQ(model->notes()[1].updatedAt, model->notes()[1].createdAt);
}

TEST_F(NotesTest, WritesReachTheStoreInCallOrder)
{
    model->addNote(QStringLiteral("first"));
    // The position is still before 10 s, so the new note sorts to the front, where its generated
    // id can be read.
    const QString added = model->notes()[0].id;
    model->updateNote(added, QStringLiteral("first, edited"));
    model->addNote(QStringLiteral("second"));
    // Both new notes have the same time, so the test does not assume which comes first: of the two
    // front rows, the one that is not `added` is "second".
    const QString gone = model->notes()[0].id == added ? model->notes()[1].id : model->notes()[0].id;
    model->deleteNote(gone);
    settle();
    // Order shows in the result: an update that overtook its insert would find no row and lose the
    // edit, and a delete that overtook its insert would leave "second" in the store.
    EXPECT_EQ(storedBodies(), bodies(model->notes()));
    EXPECT_EQ(storedBodies(), (std::vector<QString>{"first, edited", "at ten", "at twenty"}));
}

TEST_F(NotesTest, AFailedWriteReloadsWhatIsStored)
{
    // One kind of refused write, the change that causes it, and the list expected before the
    // refusal is known.
    struct Case {
        const char *refused;
        std::function<void()> change;
        std::vector<QString> shownAtOnce;
    };
    const Case cases[] = {
        {"INSERT", [&] { model->addNote(QStringLiteral("lost")); }, {"lost", "at ten", "at twenty"}},
        {"UPDATE", [&] { model->updateNote(QStringLiteral("ten"), QStringLiteral("edited")); },
         {"edited", "at twenty"}},
        {"DELETE", [&] { model->deleteNote(QStringLiteral("twenty")); }, {"at ten"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused);
        // Triggers are not dropped between rounds, so the third round refuses all three
        // operations. The rounds still start alike, since each ends with the list back at the two
        // stored notes.
        refuse(c.refused);
        c.change();
        // The list runs ahead of the store here. Once settle() lets the write fail, the reload
        // replaces the unsaved change with what is stored.
        EXPECT_EQ(bodies(model->notes()), c.shownAtOnce);
        settle();
        EXPECT_EQ(bodies(model->notes()), (std::vector<QString>{"at ten", "at twenty"}));
    }
}

TEST_F(NotesTest, EditsAndDeletesChangeOnlyTheirNoteButAlwaysWrite)
{
    // In the store, not yet in the list.
    addNote(videoId, "unlisted", 30, "stored only");
    // No listed note has this id, so the list stays as it is, yet the update is still sent to the
    // store, where the row exists.
    model->updateNote(QStringLiteral("unlisted"), QStringLiteral("written anyway"));
    EXPECT_EQ(bodies(model->notes()), (std::vector<QString>{"at ten", "at twenty"}));
    settle();
    EXPECT_EQ(storedBodies(), (std::vector<QString>{"at ten", "at twenty", "written anyway"}));

    model->updateNote(QStringLiteral("ten"), QStringLiteral("ten, edited"));
    EXPECT_EQ(model->notes()[0].updatedAt, 1) << "the listed times stay";
    model->deleteNote(QStringLiteral("twenty"));
    // Checked without settle(): the list does not wait for the store to confirm an edit or a
    // delete.
    EXPECT_EQ(bodies(model->notes()), (std::vector<QString>{"ten, edited"}));
}

TEST_F(NotesTest, QuickChangesCauseOneIndexCallWithTheLastText)
{
    // The edits fall at 0, 500 and 1000 ms. At 1500 ms no index call has been made yet, and by
    // 3500 ms there is exactly one.
    for (const char *text : {"one", "two", "three"}) {
        model->updateNote(QStringLiteral("ten"), QString::fromUtf8(text));
        clock->advance(500ms);
    }
    EXPECT_TRUE(indexCalls.empty());
    clock->advance(2s);
    ASSERT_EQ(indexCalls.size(), 1u);
    // The call carries the whole list, the unedited note included, not just the note that changed.
    EXPECT_EQ(bodies(indexCalls[0].notes), (std::vector<QString>{"three", "at twenty"}));
}

TEST_F(NotesTest, TheTimingLineIsPrintedForExactlyOneAlsoWithNothingOpen)
{
    const char *variable = "QZ_LOG_CAPTURE_LATENCY";
    // The value is compared as text, not read as a number or a truth value, so "01" and "true"
    // print nothing.
    const std::pair<const char *, bool> cases[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}};
    for (const auto &[value, prints] : cases) {
        SCOPED_TRACE(value);
        qputenv(variable, value);
        // Standard output is held back from here until GetCapturedStdout(), so the two calls have
        // to stay paired around the one addNote().
        testing::internal::CaptureStdout();
        model->addNote(QStringLiteral("timed"));
        const std::string printed = testing::internal::GetCapturedStdout();
        if (prints) {
            // The anchors at both ends demand one complete line and nothing else, with two
            // decimals, as in "0.42ms".
            EXPECT_TRUE(QString::fromStdString(printed).contains(
                QRegularExpression(QStringLiteral("^\\[capture-latency\\] addNote returned in \\d+\\.\\d\\dms\n$"))))
                << printed;
        } else {
            EXPECT_EQ(printed, "");
        }
    }
    // The environment belongs to the whole process, so a value left behind would make later tests
    // print too.
    qunsetenv(variable);

    model->closeVideo();
    qputenv(variable, "1");
    testing::internal::CaptureStdout();
    model->addNote(QStringLiteral("nowhere"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[capture-latency]"), std::string::npos);
    qunsetenv(variable);
    EXPECT_TRUE(model->notes().empty());
    settle();
    // Two notes from SetUp and one for each of the four values in the loop make 6.
    EXPECT_EQ(storedBodies().size(), 6u) << "the note of nothing open was never stored";
}

// ---- the timeline ----

Note note(const char *id, double at)
{
    // The id doubles as the body, and all notes share the video "v" and the times 1, so that items
    // differ just in id and position.
    return Note{QString::fromUtf8(id), "v", at, QString::fromUtf8(id), 1, 1};
}

CapturedFrame frame(const char *id, double at)
{
    return CapturedFrame{QString::fromUtf8(id), "v", at, QStringLiteral("/captures/%1.png").arg(id), {}, {}, 1};
}

// Item ids carry a "note-" or "capture-" prefix, so a comparison also shows which kind of entry
// stands in a row.
std::vector<QString> ids(const std::vector<TimelineItem> &items)
{
    std::vector<QString> found;
    for (const TimelineItem &item : items)
        found.push_back(item.id());
    return found;
}

TEST(Timeline, NotesComeFirstThenCapturesThenAStableSortByTime)
{
    EXPECT_TRUE(buildTimelineItems({}, {}).empty());
    // Before sorting the order is a 5, b 2, same 5, then the captures same 5, c 1, d 5. Sorting by
    // time brings c and b to the front and leaves the four entries at 5 as they stood. The shared
    // id "same" shows that the prefix keeps a note and a capture apart.
    EXPECT_EQ(ids(buildTimelineItems({note("a", 5), note("b", 2), note("same", 5)},
                                     {frame("same", 5), frame("c", 1), frame("d", 5)})),
              (std::vector<QString>{"capture-c", "note-b", "note-a", "note-same", "capture-same", "capture-d"}));
}

TEST(Timeline, LabelsAreBracketedTimesAndNonFiniteOnesReadZero)
{
    // Fractions are cut, not rounded: 59.99 stays at 0:59 and 3599.5 does not become an hour. From
    // 3600 on an hour part appears and the minutes get two digits, so 3725 = 3600 + 2 * 60 + 5
    // reads 1:02:05.
    const std::pair<double, const char *> cases[] = {
        {0, "[0:00]"},        {5, "[0:05]"},         {59.99, "[0:59]"},       {75.9, "[1:15]"},
        {3599.5, "[59:59]"},  {3600, "[1:00:00]"},   {3725, "[1:02:05]"},     {36000, "[10:00:00]"},
        {std::nan(""), "[0:00]"}, {INFINITY, "[0:00]"}, {-INFINITY, "[0:00]"},
    };
    for (const auto &[seconds, label] : cases)
        EXPECT_EQ(formatTimelineTimestamp(seconds), QString::fromUtf8(label)) << seconds;
}

TEST(NoteEditing, SaveReportsOnlyANonBlankChangedTextTrimmedOfHorizontalWhiteSpace)
{
    struct Case {
        const char *edit;
        const char *body;
        std::optional<QString> reported;
    };
    // No value means there is nothing to save. Spaces, tabs, the no-break space and the em space
    // are trimmed at both ends, but a line break counts as text, so "hello\n" differs from "hello"
    // and is reported with its break.
    const Case cases[] = {
        {"   ", "hello", std::nullopt},
        {"\t\u2003", "hello", std::nullopt},
        {"  hello  ", "hello", std::nullopt},
        {"hello\n", "hello", QStringLiteral("hello\n")},
        {"\nhello", "hello", QStringLiteral("\nhello")},
        {" \u00a0hi there\t", "hello", QStringLiteral("hi there")},
        {"\n", "hello", QStringLiteral("\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        EXPECT_EQ(editedNoteBody(QString::fromUtf8(c.edit), QString::fromUtf8(c.body)), c.reported);
    }
    EXPECT_TRUE(isBlankNote(u" \t\u00a0"));
    EXPECT_FALSE(isBlankNote(u"\n"));
}

TEST_F(NotesTest, TheTimelineChangesRowByRowAndNeverOnPositionTicks)
{
    TimelineModel timeline;
    timeline.setViewModel(model.get());
    ASSERT_EQ(ids(timeline.items()), (std::vector<QString>{"note-ten", "note-twenty"}));
    // The spies start after the model is attached and the first two rows are there, so that
    // filling the list is not counted.
    QSignalSpy resets(&timeline, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&timeline, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&timeline, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&timeline, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);

    model->setCurrentTime(15);
    model->setCurrentTime(15.25);
    EXPECT_TRUE(inserted.isEmpty() && changed.isEmpty()) << "position ticks leave the list alone";

    model->addNote(QStringLiteral("between"));
    // The model generates the id, so it is read back from the list. At 15.25 s the note stands
    // between 10 and 20, which is row 1.
    const QString between = QStringLiteral("note-") + model->notes()[1].id;
    ASSERT_EQ(inserted.size(), 1);
    // Argument 0 of rowsInserted is the parent index and argument 1 the first new row.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    model->updateNote(QStringLiteral("twenty"), QStringLiteral("twenty, edited"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(timeline.data(timeline.index(2), TimelineModel::BodyRole).toString(), QStringLiteral("twenty, edited"));

    // The capture ties with the note "ten" at 10 s and lands after it, because notes go before
    // captures at equal times.
    ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{"shot", videoId, 10, "/captures/shot.png", {}, {}, 1}).ok());
    model->loadCapturedFrames();
    EXPECT_EQ(ids(timeline.items()),
              (std::vector<QString>{"note-ten", "capture-shot", between, "note-twenty"}));

    // A reload from the store: the same entries keep their rows.
    settle();
    inserted.clear();
    removed.clear();
    // The added note and the edit have to be stored by now. A reload before that would not find
    // "between" and would remove its row.
    model->loadNotes();
    EXPECT_TRUE(inserted.isEmpty() && removed.isEmpty());

    model->deleteNote(QStringLiteral("ten"));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(timeline.count(), 3);
    EXPECT_TRUE(resets.isEmpty()) << "never a reset";
    EXPECT_TRUE(moved.isEmpty());
}

TEST_F(NotesTest, ACaptureTextUpdateStoresAbsentTextsAsNullAndReloadsEitherWay)
{
    // Both texts are filled at first, so that clearing them makes a visible difference.
    ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{"shot", videoId, 10, "/c/shot.png", "ocr", "note", 1}).ok());
    model->loadCapturedFrames();
    model->updateCaptureText(QStringLiteral("shot"), std::nullopt, std::nullopt);
    // No settle() is needed, unlike for notes: the write and the reload are both done when
    // updateCaptureText() returns.
    ASSERT_EQ(model->capturedFrames().size(), 1u);
    EXPECT_EQ(model->capturedFrames()[0].ocrText, std::nullopt);
    EXPECT_EQ(model->capturedFrames()[0].annotation, std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM captured_frames WHERE ocrText IS NULL AND annotation IS NULL"), 1);

    // The store changed behind the list's back, then refuses the row's write: the
    // reload that follows shows what is stored.
    raw("UPDATE captured_frames SET ocrText = 'stored' WHERE id = 'shot'");
    raw("CREATE TRIGGER refuse_capture BEFORE UPDATE ON captured_frames BEGIN SELECT RAISE(ABORT, 'refused'); END");
    model->updateCaptureTextValues(QStringLiteral("shot"), QStringLiteral("typed"), QVariant());
    ASSERT_EQ(model->capturedFrames().size(), 1u);
    // Only a reload gives "stored": keeping the typed text would show "typed", and leaving the
    // list alone would show no text.
    EXPECT_EQ(model->capturedFrames()[0].ocrText, QStringLiteral("stored"));
    EXPECT_EQ(model->capturedFrames()[0].annotation, std::nullopt);
}

} // namespace
} // namespace quillora
