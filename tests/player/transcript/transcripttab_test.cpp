/*
 * Checks the transcript tab at two levels: its presenters and paste controller on a real player
 * model, and the QML views drawn from them. The plain fixture opens videos and sets the model's
 * state directly, then reads what a presenter makes of it; the derived one loads a view in a
 * window, finds items by object name and clicks on them. Pasted text is counted in the background
 * and imported through the model into the database, so those tests wait for the count before they
 * look at the rows. The model is shared by all that a test creates, so its state carries over
 * between the cases of a table.
 */
#include "player/playerfixture.h"
#include "player/transcript/pastetranscriptcontroller.h"
#include "player/transcript/transcriptactionspresenter.h"
#include "player/transcript/transcriptpresenter.h"
#include "support/eventually.h"
#include "support/localhttpserver.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace quillora {
namespace {

using test::writeFile;

// The text falls back to the id only when the argument is a null string, so an explicit "" stays
// an empty text. The video id and the creation time are fixed, as these segments go to the model
// and not to the store.
TranscriptSegment segment(const QString &id, double start, double end, const QString &text = QString())
{
    return TranscriptSegment{id, QStringLiteral("video"), start, end, text.isNull() ? id : text, 1};
}

// Answers the file panel in the user's place and remembers what it was asked.
class AnsweringPicker final : public FilePicker {
public:
    std::optional<QUrl> chooseFile(const QString &message, const QStringList &nameFilters) override
    {
        messages.append(message);
        filters = nameFilters;
        return answer;
    }
    // Empty stands for a panel the user cancelled, which is also how the picker starts out.
    std::optional<QUrl> answer;
    QStringList messages;
    // Holds the latest request's filters only, while messages keeps all requests in order.
    QStringList filters;
};

class TranscriptTabTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Lets the model's queued start-up work finish, so it cannot change state in the middle of
        // a test.
        drainEvents();
    }

    QString openClip(const QString &name = QStringLiteral("clip.mp4"))
    {
        model->openLocalFile(QUrl::fromLocalFile(makeFile(name)));
        return model->currentVideo()->id;
    }

    // A video-service video whose caption fetch failed against the local server.
    void openWebVideoWithoutCaptions()
    {
        // The server is given no replies, so asking it for the video's page yields no captions.
        QSettings().setValue(QStringLiteral("youtubeServiceAddress"), server.baseUrl());
        model->openYouTubeVideo(QStringLiteral("abc"));
        // Runs the event loop until the fetch has ended, so the flag is settled on return.
        QCoro::waitFor(model->fetchPublicCaptions(QStringLiteral("abc"), model->currentVideo()->id));
        // An ASSERT in a helper leaves only the helper: the test is marked as failed but goes on
        // after the call.
        ASSERT_TRUE(model->youtubeAutoFetchFailed());
    }

    // Collects the lit rows in list order, reading the presenter's "segments" property and its
    // roles as a view does, so the highlight is checked where it is displayed.
    static std::vector<QString> activeRows(const TranscriptPresenter &presenter)
    {
        std::vector<QString> ids;
        auto *rows = presenter.property("segments").value<QAbstractListModel *>();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if (rows->data(index, TranscriptSegmentListModel::IsActiveRole).toBool())
                ids.push_back(rows->data(index, TranscriptSegmentListModel::SegmentIdRole).toString());
        }
        return ids;
    }

    test::LocalHttpServer server;
};

// ---- following the playback position ----

struct FollowCase {
    const char *name;
    std::vector<TranscriptSegment> segments;
    // Positions set one after the other, starting from 0.
    std::vector<double> times;
    // Empty when no segment holds the last position.
    QString finalActiveId;
    std::vector<QString> finalActiveRows;
    // The rows the list was asked to scroll to, in order; the first display must not appear here.
    QList<int> scrolledRows;
    int rowChanges; // rows announced with a new highlight over all the moves
};

TEST_F(TranscriptTabTest, TheActiveSegmentAndScrollingFollowThePosition)
{
    // Comparisons with NaN are false, so no segment can claim to contain it.
    const double nan = std::nan("");
    // The first case in steps: at 5.0 "a" goes dark and "b" lights up, two row changes and a
    // scroll to row 1; at 10.0 "b" goes dark, the third change, with no scroll. In the overlap
    // only "b" changes at 7.0, and "a" stays the active id because it comes first. In the gap "a"
    // goes dark at 3 and "b" lights up at 5, so two changes but one scroll.
    const FollowCase cases[] = {
        {"the end is exclusive, the start inclusive", {segment("a", 0, 5), segment("b", 5, 10)}, {5.0, 10.0}, "", {},
         {1}, 3},
        {"overlapping segments: both lit, the first drives", {segment("a", 0, 10), segment("b", 5, 15)}, {7.0}, "a",
         {"a", "b"}, {}, 1},
        {"moving within one segment scrolls once", {segment("a", 0, 5), segment("b", 5, 10)}, {1, 2, 6, 7, 8}, "b",
         {"b"}, {1}, 2},
        {"a gap keeps the list still until the next segment", {segment("a", 0, 2), segment("b", 4, 6)}, {3, 5}, "b",
         {"b"}, {1}, 2},
        {"a time that is not a number holds no segment", {segment("a", 0, 5)}, {nan}, "", {}, {}, 1},
    };
    for (const FollowCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The model is shared by the cases, so the position and the list go back to the start
        // before a new presenter looks at them.
        model->setCurrentTime(0);
        model->setTranscript({});
        TranscriptPresenter presenter;
        presenter.setViewModel(model.get());
        // Connected before the list is filled, so a scroll caused by the first display would be
        // counted and fail the case.
        QSignalSpy scrolls(&presenter, &TranscriptPresenter::scrollToRowRequested);
        // The list's first display centres nothing, though its first row is active.
        model->setTranscript(c.segments);
        // Each case has "a" starting at 0, so it is active before any move.
        EXPECT_EQ(presenter.activeSegmentId(), QStringLiteral("a"));
        auto *rows = presenter.property("segments").value<QAbstractListModel *>();
        // Connected after the list is filled, so only changes made by the moves are counted.
        QSignalSpy rowChanges(rows, &QAbstractItemModel::dataChanged);

        for (double time : c.times)
            model->setCurrentTime(time);

        EXPECT_EQ(presenter.activeSegmentId(), c.finalActiveId);
        EXPECT_EQ(activeRows(presenter), c.finalActiveRows);
        QList<int> scrolled;
        for (const QList<QVariant> &call : scrolls)
            scrolled.append(call.at(0).toInt());
        EXPECT_EQ(scrolled, c.scrolledRows);
        // Counts signals, so each row has to be announced on its own: one signal covering two
        // neighbouring rows would fall short.
        EXPECT_EQ(rowChanges.count(), c.rowChanges);
    }
}

TEST_F(TranscriptTabTest, AClickOnARowSeeksToItsStart)
{
    openClip();
    model->setTranscript({segment("a", 0, 5), segment("b", 12.5, 20)});
    TranscriptPresenter presenter;
    presenter.setViewModel(model.get());
    presenter.seekToRow(1);
    // Checked first, because back() on an empty list is undefined.
    ASSERT_FALSE(player->seeks.empty());
    EXPECT_EQ(player->seeks.back(), 12.5);
}

// ---- empty states and file choosers ----

TEST_F(TranscriptTabTest, TheEmptyStateFollowsTheKindOfVideoAndTheFetchFlag)
{
    TranscriptPresenter presenter;
    presenter.setViewModel(model.get());
    using State = TranscriptPresenter::EmptyState;

    EXPECT_EQ(presenter.emptyState(), State::LocalFile) << "nothing open";
    openClip();
    EXPECT_EQ(presenter.emptyState(), State::LocalFile) << "a local file";
    // Opening a web video by itself leaves the fetch flag down, so the hint is shown and not the
    // fallback.
    model->openYouTubeVideo(QStringLiteral("abc"));
    EXPECT_EQ(presenter.emptyState(), State::YouTubeHint) << "a web video before any fetch";
    openWebVideoWithoutCaptions();
    EXPECT_EQ(presenter.emptyState(), State::CaptionFallback) << "a web video without public captions";
    // The fetch flag is still up here, so this also shows that segments win over it.
    model->setTranscript({segment("a", 0, 5)});
    EXPECT_EQ(presenter.emptyState(), State::None) << "segments";
}

TEST_F(TranscriptTabTest, TheChoosersImportTheSubtitleFileOrOpenTheDownloadedVideo)
{
    openWebVideoWithoutCaptions();
    const QString webId = model->currentVideo()->id;
    TranscriptPresenter presenter;
    presenter.setViewModel(model.get());
    auto picker = std::make_unique<AnsweringPicker>();
    // Taken before the picker is moved into the presenter. The presenter owns it from then on, so
    // the reference holds only as long as the presenter keeps this picker.
    AnsweringPicker &answers = *picker;
    presenter.setFilePicker(std::move(picker));

    // Cancelling changes nothing.
    presenter.chooseSubtitleFile();
    presenter.chooseDownloadedVideo();
    // Both panels were asked, as the messages below show, and both came back without an answer.
    EXPECT_EQ(model->currentVideo()->id, webId);
    EXPECT_EQ(answers.messages, (QStringList{"Select a subtitle file (.srt, .vtt, .ass, .ssa)",
                                             "Pick the video file you downloaded"}));

    const QString subtitles = home.path() + QStringLiteral("/talk.srt");
    writeFile(subtitles, "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    answers.answer = QUrl::fromLocalFile(subtitles);
    presenter.chooseSubtitleFile();
    // The import finishes after the call, so its end is awaited before the segments are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isTranscriptionBusy(); }, test::waitCeiling()));
    EXPECT_EQ(model->transcript().size(), 1u);
    for (const char *pattern : {"*.srt", "*.vtt", "*.ass", "*.ssa", "*.sub", "*.txt"})
        EXPECT_TRUE(answers.filters.join(' ').contains(QLatin1String(pattern))) << pattern;

    const QString download = makeFile(QStringLiteral("download.mp4"));
    answers.answer = QUrl::fromLocalFile(download);
    presenter.chooseDownloadedVideo();
    // The chosen file is opened as a local video in place of the web video, and not attached to
    // it.
    EXPECT_TRUE(model->videoSource().isLocal());
    EXPECT_EQ(model->currentVideo()->filePath, download);
    // The picker keeps the last filters only, so these are the ones of the video chooser.
    EXPECT_FALSE(answers.filters.join(' ').contains(QLatin1String("*.srt")));
    EXPECT_TRUE(answers.filters.join(' ').contains(QLatin1String("*.m4b")));
}

// ---- the actions row ----

TEST_F(TranscriptTabTest, TheActionsRowShowsTheFirstCaseThatHolds)
{
    // The steps walk through the order of precedence: busy comes before segments, segments before
    // the offer to transcribe, and nothing is left when there is neither a video nor a segment.
    TranscriptActionsPresenter row;
    row.setViewModel(model.get());
    using Content = TranscriptActionsPresenter::Content;

    EXPECT_EQ(row.content(), Content::Nothing) << "neither a video nor segments";
    openClip();
    EXPECT_EQ(row.content(), Content::Transcribe) << "a video without segments";
    EXPECT_EQ(row.statusText(), QString());
    model->setTranscriptionStatus(QStringLiteral("Transcription failed"));
    EXPECT_EQ(row.statusText(), QStringLiteral("Transcription failed")) << "the last status beside Transcribe";
    model->setTranscript({segment("a", 0, 5)});
    EXPECT_EQ(row.content(), Content::Segments);
    EXPECT_EQ(row.countText(), QStringLiteral("1 segment"));
    model->setIsTranscriptionBusy(true);
    EXPECT_EQ(row.content(), Content::Busy) << "busy wins over segments";
    model->setIsTranscriptionBusy(false);
    // Closing the video first and then setting segments gives the one combination that opening
    // files does not lead to.
    model->closeVideo();
    model->setTranscript({segment("a", 0, 5), segment("b", 5, 9)});
    EXPECT_EQ(row.content(), Content::Segments) << "segments without a video";
    EXPECT_EQ(row.countText(), QStringLiteral("2 segments"));
}

TEST_F(TranscriptTabTest, ClearAndRetranscribeOnlyClears)
{
    const QString videoId = openClip();
    addSegment(videoId, QStringLiteral("s1"), 0, QStringLiteral("Stored"));
    // The segment was stored after the clip was opened, so it has to be loaded before the row can
    // show it.
    model->loadTranscript();
    TranscriptActionsPresenter row;
    row.setViewModel(model.get());
    ASSERT_EQ(row.content(), TranscriptActionsPresenter::Content::Segments);

    row.clearTranscript();
    // The clearing goes on after the call returns, so its queued part has to run before the store
    // is checked.
    drainEvents();

    EXPECT_EQ(row.content(), TranscriptActionsPresenter::Content::Transcribe);
    EXPECT_TRUE(db->fetchTranscriptSegments(videoId)->empty());
    // Clearing must not start a new run: the row offers Transcribe and waits for the user.
    EXPECT_FALSE(model->isTranscriptionBusy());
}

// ---- the paste sheet ----

// The sheet counts its text once typing pauses, on a worker thread.
bool waitForCount(const PasteTranscriptController &sheet)
{
    // Returns at once when no count is pending, so call it after the text has been set.
    return QTest::qWaitFor([&] { return !sheet.isCounting(); }, test::waitCeiling());
}

TEST_F(TranscriptTabTest, PastedTextIsCountedOnceTypingPausesAndImportNeedsMoreThanBlanks)
{
    PasteTranscriptController sheet;
    sheet.setViewModel(model.get());
    EXPECT_EQ(sheet.countText(), QStringLiteral("0 segments detected"));
    EXPECT_FALSE(sheet.isCounting());
    // Import is allowed for anything but blanks, without waiting for the count. That is why
    // "0:42", a time with no words after it, can be imported yet counts as no segment. Words
    // without a time make one segment.
    const struct {
        QString text;
        QString count;
        bool canImport;
    } cases[] = {
        {"", "0 segments detected", false},
        {" \n\t\r\n", "0 segments detected", false},
        {"0:42", "0 segments detected", true},
        {"Plain words", "1 segment detected", true},
        {"0:42 Hello\n0:45 World", "2 segments detected", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        sheet.setPastedText(c.text);
        // Checked before the wait, so the answer must come from the text itself and not from the
        // finished count.
        EXPECT_EQ(sheet.canImport(), c.canImport);
        ASSERT_TRUE(waitForCount(sheet));
        EXPECT_EQ(sheet.countText(), c.count);
    }
}

TEST_F(TranscriptTabTest, KeystrokesIntoALongPasteAreNotEachCountedOnTheGuiThread)
{
    // GIVEN a paste of 600,000 timed lines, which takes seconds to read (entries are
    // never checked for order, so the clock may wrap)
    QString pasted;
    for (int i = 0; i < 600'000; ++i)
        pasted += QStringLiteral("%1:%2 line\n").arg(i / 60 % 60).arg(i % 60, 2, 10, QLatin1Char('0'));
    PasteTranscriptController sheet;
    sheet.setViewModel(model.get());
    QSignalSpy counts(&sheet, &PasteTranscriptController::countTextChanged);

    // WHEN it is pasted and then typed into, key after key
    sheet.setPastedText(pasted);
    for (const char *typed : {" a", " ab", " abc"})
        sheet.setPastedText(pasted + QLatin1String(typed));

    // THEN no keystroke counted anything itself; the count comes once, of the last text
    EXPECT_EQ(counts.count(), 0);
    EXPECT_TRUE(sheet.isCounting());
    EXPECT_EQ(sheet.countText(), QStringLiteral("0 segments detected"));
    ASSERT_TRUE(waitForCount(sheet));
    // Four texts were set but one count is reported. The typed letters follow the last line break
    // and carry no time, so they add no entry to the 600000.
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(sheet.countText(), QStringLiteral("600000 segments detected"));
}

TEST_F(TranscriptTabTest, AnImportBeforeTheCountIsReadyImportsTheTextAsItStands)
{
    const QString videoId = openClip();
    PasteTranscriptController sheet;
    sheet.setViewModel(model.get());
    QSignalSpy dismissals(&sheet, &PasteTranscriptController::dismissRequested);

    // The second text replaces the first and the import follows at once, with no pause for a
    // count. Both entries must be stored, so an import that used an older text would fail here.
    sheet.setPastedText(QStringLiteral("0:42 Hello"));
    sheet.setPastedText(QStringLiteral("0:42 Hello\n0:45 World"));
    sheet.importPastedTranscript();

    // The count may be done before the import is asked for, and the sheet closes at once.
    ASSERT_EVENTUALLY_EQ(dismissals.count(), 1);
    EXPECT_EQ(db->fetchTranscriptSegments(videoId)->size(), 2u);
    EXPECT_EQ(sheet.countText(), QStringLiteral("2 segments detected"));
}

TEST_F(TranscriptTabTest, ImportStoresTheEntriesInOneWriteAndClosesTheSheet)
{
    const QString videoId = openClip();
    PasteTranscriptController sheet;
    sheet.setViewModel(model.get());
    QSignalSpy dismissals(&sheet, &PasteTranscriptController::dismissRequested);

    // Nothing parsed: nothing happens and the sheet stays.
    sheet.setPastedText(QStringLiteral("0:42"));
    // A time without words is let through as non-blank text but yields no entry, so the request
    // ends without a write.
    sheet.importPastedTranscript();
    ASSERT_TRUE(waitForCount(sheet));
    drainEvents();
    EXPECT_EQ(dismissals.count(), 0);

    sheet.setPastedText(QStringLiteral("0:42 Hello\n0:45 World"));
    sheet.importPastedTranscript();
    // The sheet is expected to have stored the entries and asked to be closed by the time its
    // count is ready.
    ASSERT_TRUE(waitForCount(sheet));

    EXPECT_EQ(dismissals.count(), 1);
    EXPECT_EQ(sheet.errorText(), QString());
    const auto stored = *db->fetchTranscriptSegments(videoId);
    ASSERT_EQ(stored.size(), 2u);
    // Ids have to be UUIDs in upper case with hyphens; lower-case ones would not match.
    static const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const TranscriptSegment &s : stored)
        EXPECT_TRUE(upperUuid.match(s.id).hasMatch()) << s.id.toStdString();
    EXPECT_NE(stored[0].id, stored[1].id);
    // The entries of one import share a single creation time.
    EXPECT_EQ(stored[0].createdAt, stored[1].createdAt);
    EXPECT_EQ(stored[0].startSeconds, 42);
    // An entry ends where the next one starts: "0:42 Hello" runs from 42 to 45 s because the next
    // line is at 0:45.
    EXPECT_EQ(stored[0].endSeconds, 45);
    EXPECT_EQ(stored[1].text, QStringLiteral("World"));
    ASSERT_EQ(model->transcript().size(), 2u);
    // The model shows the rows that were stored, with the same ids, and not a second set made for
    // display.
    EXPECT_EQ(model->transcript()[0].id, stored[0].id);
}

TEST_F(TranscriptTabTest, ARefusedImportKeepsTheSheetItsTextAndTheTranscript)
{
    const QString videoId = openClip();
    // The second insert fails after the first went in: the write must take neither.
    raw("CREATE TRIGGER refuse_second BEFORE INSERT ON transcript_segments "
        "WHEN NEW.text = 'World' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    PasteTranscriptController sheet;
    sheet.setViewModel(model.get());
    QSignalSpy dismissals(&sheet, &PasteTranscriptController::dismissRequested);
    const QString pasted = QStringLiteral("0:42 Hello\n0:45 World");
    sheet.setPastedText(pasted);

    sheet.importPastedTranscript();
    ASSERT_TRUE(waitForCount(sheet));

    EXPECT_EQ(dismissals.count(), 0);
    // The text stays in the sheet, so the user can try the import again without pasting once more.
    EXPECT_EQ(sheet.pastedText(), pasted);
    EXPECT_EQ(sheet.errorText(), QStringLiteral("Failed to store transcript"));
    // "Hello" passes the trigger, so an empty table shows that the whole write was rolled back.
    EXPECT_TRUE(db->fetchTranscriptSegments(videoId)->empty());
    EXPECT_TRUE(model->transcript().empty());
}

TEST_F(TranscriptTabTest, WithNoVideoOpenImportDoesNothing)
{
    PasteTranscriptController sheet;
    sheet.setViewModel(model.get());
    QSignalSpy dismissals(&sheet, &PasteTranscriptController::dismissRequested);
    sheet.setPastedText(QStringLiteral("0:42 Hello"));
    sheet.importPastedTranscript();
    ASSERT_TRUE(waitForCount(sheet));
    // Gives a late request to close the sheet the chance to arrive before it is ruled out.
    drainEvents();
    EXPECT_EQ(dismissals.count(), 0);
    EXPECT_TRUE(model->transcript().empty());
}

// ---- the views under the test X server ----

class TranscriptViewsTest : public TranscriptTabTest {
protected:
    // Loads a QML file into a window and waits until it is on screen. Loading errors become test
    // failures. If no root object was made, the view comes back without being shown, so callers
    // check rootObject() before they use it.
    std::unique_ptr<QQuickView> show(const QString &qml, QSize size, const QVariantMap &properties = {})
    {
        auto view = std::make_unique<QQuickView>();
        // The import path and the initial properties have to be set before setSource(), which
        // creates the root object and applies them.
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setInitialProperties(properties);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setSource(QUrl(qml));
        for (const QQmlError &error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        if (!view->rootObject())
            return view;
        view->show();
        // Clicks and grabbed pictures need a window that is really exposed, not just one that was
        // asked to show.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::waitCeiling()));
        return view;
    }

    // Shows the panel inside a host from the test's own QML folder, which is handed the model as a
    // plain QObject. The view must not outlive the model; as a local of the test it goes before
    // the fixture does.
    std::unique_ptr<QQuickView> showPanel()
    {
        const QString host = QStringLiteral(QUILLORA_PLAYER_TEST_QML_DIR "/transcript/TranscriptPanelHost.qml");
        return show(QUrl::fromLocalFile(host).toString(), QSize(360, 560),
                    {{"viewModel", QVariant::fromValue(static_cast<QObject *>(model.get()))}});
    }

    // Searches the visual tree depth first and returns the first match, hidden items included, so
    // a test can also state that an item is not visible.
    static QQuickItem *findItem(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }
    // Takes null as not shown. A visible item with no width or height does not count either, since
    // nothing of it could be seen.
    static bool isShown(QQuickItem *item)
    {
        return item && item->isVisible() && item->width() > 0 && item->height() > 0;
    }
    QQuickItem *named(QQuickView &view, const QString &name)
    {
        QQuickItem *found = findItem(view.rootObject(), name);
        // A missing item is recorded as a failure but still returned as null, which isShown()
        // accepts and a direct call on the item does not.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The visible items of that name, in tree order.
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        // A hidden match is left out, but the search still goes on into its children.
        if (item->objectName() == name && item->isVisible())
            out.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }

    // Saves a picture of the window for people to look at; it is not compared with anything, so
    // only a failed save fails the test.
    QString screenshot(QQuickView &view, const QString &name)
    {
        // Leaves a moment for pending changes to be drawn before the window is grabbed.
        QTest::qWait(50);
        // Saving a picture does not create missing folders.
        QDir().mkpath(QStringLiteral(QUILLORA_SCREENSHOT_DIR));
        const QString path = QStringLiteral(QUILLORA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(view.grabWindow().save(path)) << path.toStdString();
        return path;
    }
};

TEST_F(TranscriptViewsTest, ATranscriptHighlightsTheRowUnderThePositionAndTheRowShowsTheCount)
{
    openClip();
    std::vector<TranscriptSegment> segments;
    const char *lines[] = {"Welcome back to the course on heat transfer.",
                           "Today we look at conduction in metals, where free electrons carry most of the energy.",
                           "First, a quick reminder of Fourier's law.",
                           "The heat flux is proportional to the temperature gradient.",
                           "Now let's see what that means for a copper rod."};
    // Row i covers 6 seconds from i * 6, so position 13 lies in row 2 and row 4 starts at 24 s.
    for (int i = 0; i < 5; ++i)
        segments.push_back(segment(QStringLiteral("s%1").arg(i), i * 6.0, i * 6.0 + 6, QString::fromUtf8(lines[i])));
    model->setTranscript(segments);
    model->setCurrentTime(13);
    auto view = showPanel();
    ASSERT_TRUE(view->rootObject());

    QList<QQuickItem *> texts;
    collect(view->rootObject(), QStringLiteral("segmentText"), texts);
    ASSERT_EQ(texts.size(), 5);
    // Row 2 (12 s to 18 s) holds the position: it alone reads in the primary colour, at medium weight.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const bool lit = row == 2;
        // Colours are compared with row 2's own and not with a fixed value, so the check holds in
        // any theme: the other rows must differ from it.
        EXPECT_EQ(texts[row]->property("color") == texts[2]->property("color"), lit);
        EXPECT_EQ(texts[row]->property("font").value<QFont>().weight() == QFont::Medium, lit);
    }
    EXPECT_EQ(named(*view, QStringLiteral("segmentCount"))->property("text").toString(), QStringLiteral("5 segments"));
    EXPECT_TRUE(isShown(named(*view, QStringLiteral("transcriptActionsMenu"))));
    screenshot(*view, QStringLiteral("transcript-active-row"));

    // A click on a row seeks to its start.
    QQuickItem *last = texts[4];
    // Mouse events take window coordinates, so the middle of the text is mapped from the item to
    // the scene first.
    const QPointF centre = last->mapToScene(QPointF(last->width() / 2, last->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_FALSE(player->seeks.empty());
    // The last row has index 4, and 4 * 6 is 24.
    EXPECT_EQ(player->seeks.back(), 24);
}

TEST_F(TranscriptViewsTest, ARunningTranscriptionShowsItsSpinnerAndNoTranscribeHint)
{
    // The view is up before anything is opened, so the changes below must reach it through its
    // bindings. They may take a moment, hence the checks that wait.
    auto view = showPanel();
    ASSERT_TRUE(view->rootObject());
    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("talk.mp4"))));
    EXPECT_EVENTUALLY_TRUE(isShown(named(*view, QStringLiteral("transcribeHint"))));

    // The state is set on the model directly; no transcription runs, so the busy display stays
    // until the test ends.
    model->setIsTranscriptionBusy(true);
    model->setTranscriptionStatus(QStringLiteral("Transcribing — 12% · minute 0 of 1"));
    EXPECT_EVENTUALLY_FALSE(isShown(named(*view, QStringLiteral("transcribeHint"))));
    EXPECT_EQ(named(*view, QStringLiteral("noTranscriptText"))->property("text").toString(),
              QStringLiteral("Making the transcript…"));
    QQuickItem *spinner = named(*view, QStringLiteral("transcriptBusy"));
    ASSERT_TRUE(isShown(spinner));
    // The ring is drawn by the control's content item, so its width is what counts; the control
    // itself could be wide enough around a tiny drawing.
    auto *drawn = spinner->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(drawn);
    EXPECT_GE(drawn->width(), 16) << "room for the whole ring, not one dot";
    screenshot(*view, QStringLiteral("transcript-busy"));
}

TEST_F(TranscriptViewsTest, TheThreeEmptyStatesShowTheirTexts)
{
    auto view = showPanel();
    ASSERT_TRUE(view->rootObject());
    EXPECT_TRUE(isShown(named(*view, QStringLiteral("localEmptyState"))));
    // Read without isShown(), so the row must be hidden itself and not merely have no size.
    EXPECT_FALSE(named(*view, QStringLiteral("actionsRow"))->isVisible()) << "neither a video nor segments";
    screenshot(*view, QStringLiteral("transcript-empty-local"));

    model->openYouTubeVideo(QStringLiteral("abc"));
    EXPECT_EVENTUALLY_TRUE(isShown(named(*view, QStringLiteral("youtubeHint"))));
    EXPECT_TRUE(isShown(named(*view, QStringLiteral("transcribeButton"))));
    screenshot(*view, QStringLiteral("transcript-empty-youtube"));

    // Opens the same video id again, this time with a fetch that fails, which takes the panel from
    // the hint to the fallback cards.
    openWebVideoWithoutCaptions();
    EXPECT_EVENTUALLY_TRUE(isShown(named(*view, QStringLiteral("captionFallbackOptions"))));
    QList<QQuickItem *> descriptions;
    collect(view->rootObject(), QStringLiteral("cardDescription"), descriptions);
    // Only visible items are collected, so this also checks that both cards are on show.
    ASSERT_EQ(descriptions.size(), 2);
    EXPECT_TRUE(descriptions[0]->property("text").toString().endsWith(QStringLiteral("runs entirely on your computer.")));
    for (QQuickItem *description : descriptions)
        EXPECT_FALSE(description->property("truncated").toBool());
    screenshot(*view, QStringLiteral("transcript-empty-fallback"));
}

TEST_F(TranscriptViewsTest, ThePasteSheetCountsWhatIsPasted)
{
    openClip();
    auto view = show(QStringLiteral("qrc:/qt/qml/Quillora/Player/transcript/qml/PasteTranscriptView.qml"),
                     QSize(500, 450), {{"viewModel", QVariant::fromValue(static_cast<QObject *>(model.get()))}});
    ASSERT_TRUE(view->rootObject());
    // The controller is looked up among the QObject children, because it is not a visual item and
    // the item search would not reach it.
    auto *controller = view->rootObject()->findChild<PasteTranscriptController *>(QStringLiteral("pasteController"));
    ASSERT_NE(controller, nullptr);
    QQuickItem *import = named(*view, QStringLiteral("importButton"));
    // With nothing pasted yet there are only blanks, so the import is off.
    EXPECT_FALSE(import->isEnabled());

    // Mixes the layouts a paste can have. "0:00" takes its words from the next line, and "in
    // metals" has no time and joins the entry before it, so six lines make the four entries of
    // 0:00, 0:42, 1:05 and 1:30.
    controller->setPastedText(QStringLiteral("0:00\nIntro\n0:42 Heat moves from hot to cold\n1:05 Conduction\n"
                                             "in metals\n1:30 Convection"));
    ASSERT_TRUE(waitForCount(*controller));
    EXPECT_EVENTUALLY_EQ(named(*view, QStringLiteral("segmentCount"))->property("text").toString(),
                         QStringLiteral("4 segments detected"));
    // The button has to follow the text that was set through the controller, not only text typed
    // into the view.
    EXPECT_TRUE(import->isEnabled());
    screenshot(*view, QStringLiteral("transcript-paste-sheet"));
}

TEST_F(TranscriptViewsTest, TheCopyGuideNamesThisKeyboardsKeysAndWrapsItsSteps)
{
    auto view =
        show(QStringLiteral("qrc:/qt/qml/Quillora/Player/transcript/qml/YouTubeTranscriptGuide.qml"), QSize(480, 550));
    ASSERT_TRUE(view->rootObject());
    QList<QQuickItem *> steps;
    collect(view->rootObject(), QStringLiteral("stepDescription"), steps);
    // The exact number matters, because the checks below address the steps by position.
    ASSERT_EQ(steps.size(), 6);
    EXPECT_TRUE(steps[0]->property("text").toString().contains(QStringLiteral("youtube.com")));
    EXPECT_TRUE(steps[3]->property("text").toString().contains(QStringLiteral("press Ctrl+A to select")));
    EXPECT_TRUE(steps[4]->property("text").toString().startsWith(QStringLiteral("Press Ctrl+C to copy")));
    EXPECT_TRUE(steps[5]->property("text").toString().contains(QStringLiteral("press Ctrl+V to paste")));
    for (QQuickItem *step : steps) {
        EXPECT_FALSE(step->property("truncated").toBool());
        // 480 is the width the view was opened with, so no step may run past the window's edge.
        EXPECT_LE(step->width(), 480);
    }
    EXPECT_GT(steps[1]->property("lineCount").toInt(), 1) << "the long descriptions wrap";
    // The signal is declared in QML and has no C++ member to point to, so the spy has to find it
    // by its signature.
    QSignalSpy dismissed(view->rootObject(), SIGNAL(dismissed()));
    QQuickItem *close = named(*view, QStringLiteral("closeButton"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    EXPECT_EQ(dismissed.count(), 1);
    screenshot(*view, QStringLiteral("transcript-copy-guide"));
}

} // namespace
} // namespace quillora
