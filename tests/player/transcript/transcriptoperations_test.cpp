/*
 * Runs the player model's ways of getting a transcript against a real database, a scripted
 * recogniser and a caption server on the local machine, and checks the status, the shown
 * transcript and the stored rows that remain. The fixture rebuilds the model around a service that
 * loads through the scripted factory. A test first prepares files, replies or pieces, then opens a
 * video, starts the work and waits for it to end. A held factory or a delayed reply keeps work
 * unfinished while the test cancels it or opens another video. Status changes are gathered in one
 * list, which tests clear when only later ones count.
 */
#include "player/playerfixture.h"
#include "player/transcript/subtitlefile.h"
#include "player/transcript/transcriptactionspresenter.h"
#include "support/eventually.h"
#include "support/heldfifo.h"
#include "support/localhttpserver.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>

namespace quillora {
namespace {

using test::HttpResponse;
using test::writeFile;

// A recogniser that hears the same pieces in every file.
class ScriptedRecognizer final : public WhisperRecognizer {
public:

    // Gives the scripted pieces back without looking at the file, the options or the cancel check,
    // so a run ends as soon as it starts.
    Result<std::vector<RecognitionResult>, RecognizerError>
    transcribeFile(const QString &, const DecodingOptions &, const ProgressCallback &,
                   const CancelCheck &) override
    {
        // Atomic, so the test can read the count from its own thread wherever the recognition ran.
        ++fileRuns;
        // One result wraps all the pieces. With no pieces this is still a success holding one
        // empty result, so the "Transcription failed" of a silent file is decided by the code that
        // receives it, not here.
        return std::vector<RecognitionResult>{RecognitionResult{pieces}};
    }
    Result<std::vector<RecognitionResult>, RecognizerError> transcribeSamples(std::span<const float>,
                                                                              const DecodingOptions &) override
    {
        // Succeeds with nothing and leaves fileRuns alone, so that counter stands for whole-file
        // runs only.
        return std::vector<RecognitionResult>{};
    }

    // Set by the test before a run starts.
    std::vector<RecognizedSegment> pieces;
    std::atomic<int> fileRuns{0};
};

// Hands out the scripted recogniser; while held, a load waits until the test releases it.
class ScriptedFactory final : public WhisperRecognizerFactory {
public:
    // Counts the request, waits if the factory is held, then either fails or hands out the shared
    // recogniser. Since the failure is looked at after the wait, a held load can still be made to
    // fail before it is released.
    QCoro::Task<RecognizerCreation> create(QString, ModelLoadControl) override
    {
        // Counted before the wait, so a load that is still held already shows in the count.
        ++creations;
        if (held) {
            // The future is a named local and so lives in the coroutine's frame for as long as the
            // load is suspended.
            const QFuture<void> released = m_release.future();
            co_await released;
        }
        if (downloadFailure)
            co_return Failure{RecognizerError{RecognizerError::Kind::Download, *downloadFailure}};
        // Each load hands out the same object, so fileRuns adds up over several loads and the
        // pieces can be changed between runs.
        co_return RecognizerCreation(std::shared_ptr<WhisperRecognizer>(recognizer));
    }

    // Call this before the run starts, because create() looks at the flag once, when it is called.
    // It works for one hold per factory: a finished promise stays finished, so after release() a
    // second hold would not make a load wait.
    void hold()
    {
        held = true;
        m_release.start();
    }
    void release()
    {
        // The flag drops first, so a load asked for from here on goes straight through; finishing
        // the promise then wakes the ones already waiting.
        held = false;
        m_release.finish();
    }

    // Shared with whoever loaded it, so the test can set pieces and read counts while the service
    // holds the recogniser.
    std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
    // Set: every load fails to download with this detail.
    std::optional<QString> downloadFailure;
    // Loads asked for, including those that are held or that fail.
    int creations = 0;
    bool held = false;

private:
    QPromise<void> m_release;
};

QByteArray srtText(int entries)
{
    QByteArray text;
    for (int i = 0; i < entries; ++i)
        text += QByteArray::number(i + 1) + "\n00:00:0" + QByteArray::number(i) + ",000 --> 00:00:0" +
                QByteArray::number(i + 1) + ",000\nLine " + QByteArray::number(i + 1) + "\n\n";
    return text;
}

// A watch page with one person-written track on the local server.
QByteArray watchPage(const QString &serverAddress)
{
    // The track's address leads back to this same server, so reading captions takes two requests:
    // /watch for the page, then /api/timedtext for the track named in it.
    return "<html><script>var ytInitialPlayerResponse = {\"captions\":{\"playerCaptionsTracklistRenderer\":"
           "{\"captionTracks\":[{\"languageCode\":\"en\",\"baseUrl\":\"" +
           serverAddress.toUtf8() + "/api/timedtext?v=abc&lang=en\"}]}}};</script></html>";
}

// Builds events of 1000 ms each, the second starting at 1000 ms, with the texts "Caption 1",
// "Caption 2" and so on. The comma goes before each event but the first, which keeps the list
// valid JSON; zero events give an empty list.
QByteArray captionTrack(int events)
{
    QByteArray list;
    for (int i = 0; i < events; ++i)
        list += (i ? "," : "") + QByteArray("{\"tStartMs\":") + QByteArray::number(i * 1000) +
                ",\"dDurationMs\":1000,\"segs\":[{\"utf8\":\"Caption " + QByteArray::number(i + 1) + "\"}]}";
    return "{\"events\":[" + list + "]}";
}

// A player model over a real database whose transcription service gets the scripted
// recogniser, and a caption server on 127.0.0.1 that the video-service setting
// points at. Nothing is open and the model's start-up mirrors have run.
class TranscriptOperationsTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        QSettings().setValue(QStringLiteral("youtubeServiceAddress"), server.baseUrl());
        givenCaptionEvents(2);
        givenRecognizedPieces(2);
        // The model goes before the service is replaced, so that no model is left holding a
        // service that has been destroyed. The new model is then made around the service with the
        // scripted factory.
        model.reset();
        transcription = std::make_unique<TranscriptionService>(*db, scripted);
        model = makeModel();
        // Queued start-up work runs before the recorder below is connected, so the list holds only
        // statuses that a test caused.
        drainEvents();
        // Stores the status as it is when the signal arrives, empty ones too. The model is also
        // the context object, so the connection ends with it.
        QObject::connect(model.get(), &PlayerViewModel::transcriptionStatusChanged, model.get(),
                         [this] { statuses.append(model->transcriptionStatus()); });
    }

    void TearDown() override
    {
        // Lets a load go that a test left waiting, for instance after a failed assertion, so that
        // it is not still suspended while the base fixture comes down. Checking the flag avoids
        // releasing a second time.
        if (scripted->held)
            scripted->release();
        PlayerTest::TearDown();
    }

    void givenCaptionEvents(int events)
    {
        // The replies belong to the path and not to the video id, so each web video gets the same
        // page and track until this is called again.
        server.setReply(QStringLiteral("/watch"), HttpResponse::ok(watchPage(server.baseUrl()), "text/html"));
        server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::json(captionTrack(events)));
    }

    // Piece i runs from i to i + 1 seconds and reads "Heard i + 1". It replaces what the
    // recogniser hears, so call it only while no recognition is running.
    void givenRecognizedPieces(int count)
    {
        std::vector<RecognizedSegment> pieces;
        for (int i = 0; i < count; ++i)
            pieces.push_back(RecognizedSegment{float(i), float(i + 1), QStringLiteral("Heard %1").arg(i + 1)});
        scripted->recognizer->pieces = std::move(pieces);
    }

    // Opens a new media file and returns the id to look up its rows with once another video is
    // open. The current video is set by the time openLocalFile() returns. The same name opens the
    // same video again.
    QString openClip(const QString &name)
    {
        const QString path = makeFile(name);
        model->openLocalFile(QUrl::fromLocalFile(path));
        return model->currentVideo()->id;
    }

    QString openWebVideo(const QString &id = QStringLiteral("abc"))
    {
        model->openYouTubeVideo(id);
        return model->currentVideo()->id;
    }

    QUrl subtitleFile(const QString &name, const QByteArray &content)
    {
        // A folder of its own, apart from the media, so a file meant for import is not also found
        // as the subtitle file beside a clip.
        const QString path = home.path() + QStringLiteral("/subtitles/") + name;
        writeFile(path, content);
        return QUrl::fromLocalFile(path);
    }

    // The busy mirror can drop between the model load and the recognition, so the end
    // of the work is the status it ends with.
    bool waitForStatus(const QString &status)
    {
        return QTest::qWaitFor(
            [&] { return model->transcriptionStatus() == status && !model->isTranscriptionBusy(); }, test::waitCeiling());
    }
    // Fits work that raises the busy flag before the call returns and drops it once, such as an
    // import or a caption fetch. It returns at once when the model is idle, and a run that may
    // load a model should be awaited with waitForStatus() instead.
    bool waitUntilIdle() { return QTest::qWaitFor([this] { return !model->isTranscriptionBusy(); }, test::waitCeiling()); }

    // Reads the database itself and not the model, so a difference between what is stored and what
    // is shown comes to light. A read that fails marks the test as failed and yields an empty
    // list.
    QStringList storedTexts(const QString &videoId)
    {
        QStringList texts;
        const auto stored = db->fetchTranscriptSegments(videoId);
        EXPECT_TRUE(stored.ok());
        for (const TranscriptSegment &segment : stored.valueOr({}))
            texts.append(segment.text);
        return texts;
    }
    // The model's own copy for the open video, to be compared with storedTexts().
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const TranscriptSegment &segment : model->transcript())
            texts.append(segment.text);
        return texts;
    }

    // Inserts into transcript_segments fail from now on: the store refuses any replacement.
    void givenStoreRefusesSegments()
    {
        // Only inserts are refused; deletes still go through. A replacement that deletes the old
        // rows first must therefore roll back to keep them. Rows a test wants in place have to be
        // added before this.
        raw("CREATE TRIGGER refuse_segments BEFORE INSERT ON transcript_segments "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    test::LocalHttpServer server;
    std::shared_ptr<ScriptedFactory> scripted = std::make_shared<ScriptedFactory>();
    // Each status the model announced, in order, with an empty string where it was cleared.
    QStringList statuses;
};

// ---- status texts and counts over every path ----

enum class Path { Import, SidecarFile, PublicCaptions, OnDevice };

// One row of the table: entries is the number of cues, caption events or recognised pieces,
// depending on the path. The texts are UTF-8, since some hold characters outside ASCII, and are
// decoded that way when compared.
struct StatusCase {
    const char *name;
    Path path;
    int entries;
    const char *startStatus;
    const char *endStatus;
};

TEST_F(TranscriptOperationsTest, EveryPathEndsWithItsStatusAndCountWithoutSingular)
{
    // Pairs of one and several entries check "1 segment" against "2 segments" on each path. Zero
    // entries is an error for an import and for the recogniser; an empty file beside the media has
    // a test of its own, because it ends on another path.
    const StatusCase cases[] = {
        {"import of one", Path::Import, 1, "Importing one.srt...", "1 segment imported"},
        {"import of three", Path::Import, 3, "Importing three.srt...", "3 segments imported"},
        {"import of nothing", Path::Import, 0, "Importing empty.srt...", "Failed to parse subtitle file"},
        {"sidecar of one", Path::SidecarFile, 1, "Found subtitle file: side1.srt", "1 segment from side1.srt"},
        {"sidecar of two", Path::SidecarFile, 2, "Found subtitle file: side2.srt", "2 segments from side2.srt"},
        {"captions of one", Path::PublicCaptions, 1, "Looking for public captions…", "1 segment from public captions"},
        {"captions of two", Path::PublicCaptions, 2, "Looking for public captions…", "2 segments from public captions"},
        {"on-device one", Path::OnDevice, 1, "Loading transcription model...", "1 segment"},
        {"on-device two", Path::OnDevice, 2, "Loading transcription model...", "2 segments"},
        {"on-device nothing", Path::OnDevice, 0, "Loading transcription model...", "Transcription failed"},
    };
    // Goes into the file names and video ids, so a case does not reopen a video that already has a
    // transcript from an earlier one.
    int index = 0;
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        ++index;
        switch (c.path) {
        case Path::Import: {
            openClip(QStringLiteral("import%1.mp4").arg(index));
            const QString name = c.entries == 0 ? "empty" : c.entries == 1 ? "one" : "three";
            model->importSubtitleFile(subtitleFile(name + ".srt", srtText(c.entries)));
            break;
        }
        case Path::SidecarFile:
            // The base name has to match the clip's for the file to be found: side1.srt goes with
            // side1.mp4. It is in place before the clip is opened.
            writeFile(home.path() + QStringLiteral("/media/side%1.srt").arg(c.entries), srtText(c.entries));
            openClip(QStringLiteral("side%1.mp4").arg(c.entries));
            model->transcribe();
            break;
        case Path::PublicCaptions:
            givenCaptionEvents(c.entries);
            openWebVideo(QStringLiteral("video%1").arg(index));
            model->transcribe();
            break;
        case Path::OnDevice:
            givenRecognizedPieces(c.entries);
            openClip(QStringLiteral("speech%1.mp4").arg(index));
            model->transcribe();
            break;
        }
        ASSERT_TRUE(waitForStatus(QString::fromUtf8(c.endStatus))) << qPrintable(model->transcriptionStatus());
        // Delivers whatever is still queued, so a late status that overwrote the end status would
        // be caught by the checks below.
        drainEvents();
        // Opening the case's item first clears the previous case's status.
        while (!statuses.isEmpty() && statuses.first().isEmpty())
            statuses.removeFirst();
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_EQ(statuses.first(), QString::fromUtf8(c.startStatus));
        EXPECT_EQ(model->transcriptionStatus(), QString::fromUtf8(c.endStatus));
        EXPECT_EQ(model->transcript().size(), size_t(c.entries));
        // Shown and stored counts must both match; for the failing cases both are zero, so a
        // failure leaves no rows behind.
        EXPECT_EQ(storedTexts(model->currentVideo()->id).size(), qsizetype(c.entries));
    }
}

// One video transcribes while others are opened: its spinner and progress stay
// with it, and it shows them again when it is opened again.
TEST_F(TranscriptOperationsTest, ATranscriptionShowsOnlyOnTheVideoItIsFor)
{
    // The run stays in its model load until release(), which leaves time to open other videos
    // while it is under way.
    scripted->hold();
    const QString lecture = openClip(QStringLiteral("lecture.mp4"));
    model->transcribe();
    drainEvents();
    ASSERT_TRUE(model->isTranscriptionBusy());
    const QString running = model->transcriptionStatus();
    ASSERT_FALSE(running.isEmpty());

    openClip(QStringLiteral("other.mp4"));
    drainEvents();
    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_EQ(model->transcriptionStatus(), QString());

    openClip(QStringLiteral("lecture.mp4"));
    drainEvents();
    EXPECT_TRUE(model->isTranscriptionBusy());
    // Compared with the service's present message and not the one noted before, because the status
    // may have moved on while the other video was open.
    EXPECT_EQ(model->transcriptionStatus(), transcription->statusMessage());

    openClip(QStringLiteral("third.mp4"));
    scripted->release();
    // Waits on the store, since the open video is idle all along and its busy flag says nothing
    // about the lecture's run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedTexts(lecture).size() == 2; }, test::waitCeiling()));
    drainEvents();
    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_EQ(model->transcriptionStatus(), QString()) << "the lecture's end status is not this video's";
    EXPECT_TRUE(model->transcript().empty());
}

TEST_F(TranscriptOperationsTest, CancelMakesTheTabIdleAtOnceStoresNothingAndTheNextRunStartsAfresh)
{
    scripted->hold();
    const QString lecture = openClip(QStringLiteral("lecture.mp4"));
    TranscriptActionsPresenter actions;
    actions.setViewModel(model.get());
    model->transcribe();
    drainEvents();
    ASSERT_TRUE(model->isTranscriptionBusy());
    ASSERT_TRUE(actions.canCancel()) << "the model download is part of the run";

    actions.cancel();

    // No events are run between the cancel and these checks, so the tab has to become idle within
    // the call itself.
    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_FALSE(actions.canCancel());
    EXPECT_EQ(actions.content(), TranscriptActionsPresenter::Content::Transcribe);
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("Transcription cancelled"));
    // The factory's load is still suspended here, yet the service no longer counts it as loading.
    EXPECT_FALSE(transcription->isLoadingModel());

    // The load the run waited for ends later; nothing of it reaches the tab or the store.
    scripted->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripted->creations == 1 && !transcription->isLoadingModel(); },
                                test::waitCeiling()));
    // Gives the released load the chance to carry on, so that anything it still did would show in
    // the checks below.
    drainEvents();
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("Transcription cancelled"));
    EXPECT_EQ(scripted->recognizer->fileRuns, 0);
    EXPECT_TRUE(storedTexts(lecture).isEmpty());

    // The factory is no longer held after release(), so this run's load does not wait. It must end
    // like a first run, with no trace of the cancelled one.
    model->transcribe();
    ASSERT_TRUE(waitForStatus(QStringLiteral("2 segments"))) << qPrintable(model->transcriptionStatus());
    EXPECT_EQ(storedTexts(lecture), (QStringList{QStringLiteral("Heard 1"), QStringLiteral("Heard 2")}));
}

TEST_F(TranscriptOperationsTest, AFailedModelLoadKeepsItsCauseInTheEndStatus)
{
    scripted->downloadFailure = QStringLiteral("the model hub could not be reached");
    openClip(QStringLiteral("offline.mp4"));
    model->transcribe();
    // The factory supplies only the last part, after "could not be downloaded:". The words before
    // it are added on the way up, and none of the layers may drop the detail.
    const QString expected = QStringLiteral("Transcription failed — Model failed: The transcription model could not be "
                                            "downloaded: the model hub could not be reached");
    ASSERT_TRUE(waitForStatus(expected)) << qPrintable(model->transcriptionStatus());
    drainEvents();
    EXPECT_EQ(model->transcriptionStatus(), expected) << "no later status overwrites the cause";
    EXPECT_FALSE(model->isTranscriptionBusy());
}

// ---- subtitle import ----

TEST_F(TranscriptOperationsTest, AFileWithoutEntriesLeavesStoreAndTranscriptAsTheyWere)
{
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));
    addSegment(videoId, QStringLiteral("kept"), 0, QStringLiteral("Kept line"));
    // The row was added behind the model's back after the video was opened, so the model has to
    // read the store again to show it.
    model->loadTranscript();

    model->importSubtitleFile(subtitleFile(QStringLiteral("notes.srt"), "just some words, no cues"));
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("Failed to parse subtitle file"));
    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Kept line")});
    EXPECT_EQ(storedTexts(videoId), QStringList{QStringLiteral("Kept line")});
}

TEST_F(TranscriptOperationsTest, BytesThatAreNotUtf8AreReadAsLatin1AndValidUtf8StaysUtf8)
{
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));
    // In the first case 0xE9 is followed by a space, which no UTF-8 sequence allows, so the whole
    // text is read as Latin-1. In the second, 0xC3 0xA9 is a valid pair for "é"; read as Latin-1
    // it would turn into two characters.
    const struct {
        const char *name;
        QByteArray text;
        QString expected;
    } cases[] = {
        {"latin1", "1\n00:00:00,000 --> 00:00:01,000\ncaf\xe9 cr\xe8me\n", QStringLiteral("café crème")},
        {"utf8", "1\n00:00:00,000 --> 00:00:01,000\ncaf\xc3\xa9\n", QStringLiteral("café")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases go into the same video, so each import must also replace the one before for
        // the list to hold a single text.
        model->importSubtitleFile(subtitleFile(QString::fromLatin1(c.name) + ".srt", c.text));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(shownTexts(), QStringList{c.expected});
        EXPECT_EQ(storedTexts(videoId), QStringList{c.expected});
    }
}

TEST_F(TranscriptOperationsTest, AnotherVideoOpensWithoutThePreviousVideosStatus)
{
    openClip(QStringLiteral("apples.mp4"));
    model->importSubtitleFile(subtitleFile(QStringLiteral("aepfel.srt"), srtText(4)));
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(model->transcriptionStatus(), QStringLiteral("4 segments imported"));

    openClip(QStringLiteral("pears.mp4"));
    EXPECT_EQ(model->transcriptionStatus(), QString());
    EXPECT_TRUE(model->transcript().empty());

    openWebVideo(QStringLiteral("nocaptions"));
    EXPECT_EQ(model->transcriptionStatus(), QString());
    // The flag belongs to the opened video too: a new one starts with it down.
    EXPECT_FALSE(model->youtubeAutoFetchFailed());
}

TEST_F(TranscriptOperationsTest, ImportingTwiceLeavesOneCopy)
{
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));
    const QUrl file = subtitleFile(QStringLiteral("talk.srt"), srtText(2));
    // The second import must replace the rows of the first; appending would leave four lines.
    for (int i = 0; i < 2; ++i) {
        model->importSubtitleFile(file);
        ASSERT_TRUE(waitUntilIdle());
    }
    EXPECT_EQ(storedTexts(videoId), (QStringList{"Line 1", "Line 2"}));
    EXPECT_EQ(shownTexts(), (QStringList{"Line 1", "Line 2"}));
}

TEST_F(TranscriptOperationsTest, TheFileIsReadAfterTheCallReturnsNotOnTheGuiThread)
{
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));
    // Every thread of the pool the reading runs on is held until the call has returned:
    // a reading that finished first would complete the import inside the call.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // The pool's threads use these by reference. Up to the release below only EXPECT checks may
    // stand, since an ASSERT that returned early would destroy the semaphores under threads still
    // waiting on them.
    QSemaphore holding, released;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            holding.release();
            released.acquire();
        });
    // Returns once each blocker is really running: with 8 threads it takes 8 permits. From then on
    // no pool thread is free for the reading.
    holding.acquire(threads);

    model->importSubtitleFile(subtitleFile(QStringLiteral("talk.srt"), srtText(2)));

    // No events have run yet, so the status and the busy flag must have been set inside the call.
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("Importing talk.srt..."));
    EXPECT_TRUE(model->isTranscriptionBusy());
    released.release(threads);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("2 segments imported"));
    EXPECT_EQ(storedTexts(videoId), (QStringList{"Line 1", "Line 2"}));
}

TEST_F(TranscriptOperationsTest, AFifoADeviceOrAnOversizedFileIsRefusedWithoutStallingAnything)
{
    // GIVEN a video with a transcript, and beside it a FIFO no one writes to, a link
    // to /dev/zero (both once read for ever) and a file one byte past the limit
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));
    addSegment(videoId, QStringLiteral("kept"), 0, QStringLiteral("Kept line"));
    model->loadTranscript();
    const QString folder = home.path() + QStringLiteral("/subtitles");
    ASSERT_TRUE(QDir().mkpath(folder));
    const test::HeldFifo fifo(folder + QStringLiteral("/held.srt"));
    ASSERT_TRUE(fifo.made());
    // The link has a subtitle file's name, so the name alone does not tell that a device is behind
    // it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.srt")));
    QFile oversized(folder + QStringLiteral("/oversized.srt"));
    // Only the length is set, which passes the limit by a single byte without the test writing any
    // content.
    ASSERT_TRUE(oversized.open(QIODevice::WriteOnly) && oversized.resize(kMaxSubtitleFileBytes + 1));
    oversized.close();

    const struct {
        const char *name;
        const char *status;
    } cases[] = {
        {"held.srt", "Failed to parse subtitle file"},
        {"zero.srt", "Failed to parse subtitle file"},
        {"oversized.srt", "Subtitle file is too large (over 32 MB)"},
    };
    // All three go into the same video, so the kept line has to survive each refusal in turn.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // WHEN it is imported
        model->importSubtitleFile(QUrl::fromLocalFile(folder + u'/' + QString::fromLatin1(c.name)));
        ASSERT_TRUE(waitUntilIdle());

        // THEN it is refused at once, in words of its own, and the transcript stays
        EXPECT_EQ(model->transcriptionStatus(), QString::fromUtf8(c.status));
        EXPECT_EQ(storedTexts(videoId), QStringList{QStringLiteral("Kept line")});
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Kept line")});
    }
    EXPECT_FALSE(fifo.outlived()) << "the FIFO was waited on";
}

TEST_F(TranscriptOperationsTest, WithNothingOpenNoOperationStartsAnything)
{
    model->importSubtitleFile(subtitleFile(QStringLiteral("talk.srt"), srtText(2)));
    model->transcribe();
    drainEvents();
    // The recorder, the factory and the server each saw nothing, which rules out an operation that
    // started and then gave up.
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_EQ(scripted->creations, 0);
    EXPECT_EQ(server.requestCount(), 0);
}

// ---- transcribe ----

TEST_F(TranscriptOperationsTest, ASubtitleFileBesideTheMediaIsUsedAndNoModelIsLoaded)
{
    writeFile(home.path() + QStringLiteral("/media/lecture.srt"), srtText(2));
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));

    model->transcribe();
    ASSERT_TRUE(waitUntilIdle());
    drainEvents();

    EXPECT_EQ(scripted->creations, 0);
    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("2 segments from lecture.srt"));
    EXPECT_EQ(storedTexts(videoId), (QStringList{"Line 1", "Line 2"}));
}

TEST_F(TranscriptOperationsTest, AnEmptySidecarFileFallsBackToTheRecogniser)
{
    // The file exists but yields no entries, so finding it is not enough to settle the path.
    writeFile(home.path() + QStringLiteral("/media/lecture.srt"), "no cues here");
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));

    model->transcribe();
    // Waits for the end status, because the busy flag may drop between the model load and the
    // recognition.
    ASSERT_TRUE(waitForStatus(QStringLiteral("2 segments"))) << qPrintable(model->transcriptionStatus());
    drainEvents();

    EXPECT_EQ(scripted->creations, 1);
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("2 segments"));
    EXPECT_EQ(storedTexts(videoId), (QStringList{"Heard 1", "Heard 2"}));
}

TEST_F(TranscriptOperationsTest, ASidecarThatIsAFifoIsPassedOverForTheRecogniser)
{
    // GIVEN beside the media a FIFO with the subtitle file's name, which no one writes to
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/media")));
    const test::HeldFifo fifo(home.path() + QStringLiteral("/media/lecture.srt"));
    ASSERT_TRUE(fifo.made());
    const QString videoId = openClip(QStringLiteral("lecture.mp4"));

    // WHEN the video is transcribed THEN the recogniser does it, and the FIFO was never read
    model->transcribe();
    ASSERT_TRUE(waitForStatus(QStringLiteral("2 segments"))) << qPrintable(model->transcriptionStatus());
    EXPECT_EQ(scripted->creations, 1);
    EXPECT_EQ(storedTexts(videoId), (QStringList{"Heard 1", "Heard 2"}));
    EXPECT_FALSE(fifo.outlived()) << "the FIFO was waited on";
}

TEST_F(TranscriptOperationsTest, AFailingCaptionFetchRaisesTheFlagWithAnEmptyStatus)
{
    // Replaces the page the fixture set up, so the fetch fails at its first request.
    server.setReply(QStringLiteral("/watch"), HttpResponse::notFound());
    const QString videoId = openWebVideo();
    addSegment(videoId, QStringLiteral("kept"), 0, QStringLiteral("Kept line"));

    model->transcribe();
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_TRUE(model->youtubeAutoFetchFailed());
    EXPECT_EQ(model->transcriptionStatus(), QString());
    // Exactly two changes: the start text, then empty. The failure is told by the flag alone, and
    // a failure text in between would break this.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Looking for public captions…"), QString()}));
    EXPECT_EQ(storedTexts(videoId), QStringList{QStringLiteral("Kept line")});

    // Clearing takes the flag down again along with the transcript.
    QCoro::waitFor(model->clearTranscript());
    EXPECT_FALSE(model->youtubeAutoFetchFailed());
    EXPECT_TRUE(model->transcript().empty());
    EXPECT_TRUE(storedTexts(videoId).isEmpty());
}

TEST_F(TranscriptOperationsTest, TranscribingAgainWhileTheOpenVideoIsStillFetchingDoesNothing)
{
    server.setReply(QStringLiteral("/watch"), HttpResponse::ok(watchPage(server.baseUrl()), "text/html"));
    HttpResponse slow = HttpResponse::json(captionTrack(2));
    // Holds the track back so that the fetch is still under way when the second call comes.
    slow.delayMs = 300;
    server.setReply(QStringLiteral("/api/timedtext"), slow);
    openWebVideo();

    model->transcribe();
    model->transcribe();
    ASSERT_TRUE(waitUntilIdle());

    // The end status would be the same after two fetches; the single page request is what shows
    // that the second call did nothing.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/watch")).size(), 1);
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("2 segments from public captions"));
}

// ---- store failures and late results ----

TEST_F(TranscriptOperationsTest, ARefusedReplacementKeepsTheOldTranscriptStoredAndShown)
{
    for (const Path path : {Path::Import, Path::SidecarFile, Path::PublicCaptions}) {
        SCOPED_TRACE(int(path));
        // The trigger of the round before would refuse the old line that this round adds first.
        raw("DROP TRIGGER IF EXISTS refuse_segments");
        QString videoId;
        if (path == Path::PublicCaptions) {
            videoId = openWebVideo(QStringLiteral("refused"));
        } else {
            // The path's number links the two names: SidecarFile is 1, so refused1.srt lies beside
            // refused1.mp4.
            if (path == Path::SidecarFile)
                writeFile(home.path() + QStringLiteral("/media/refused%1.srt").arg(int(path)), srtText(2));
            videoId = openClip(QStringLiteral("refused%1.mp4").arg(int(path)));
        }
        // Rows of earlier rounds stay in the database, so each round gives its row an id of its
        // own, "old-0" for the import.
        addSegment(videoId, QStringLiteral("old-%1").arg(int(path)), 0, QStringLiteral("Old line"));
        model->loadTranscript();
        // Only now, after the old line is in, may the inserts start to fail.
        givenStoreRefusesSegments();

        if (path == Path::Import)
            model->importSubtitleFile(subtitleFile(QStringLiteral("new.srt"), srtText(2)));
        else
            model->transcribe();
        ASSERT_TRUE(waitUntilIdle());

        EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("Failed to store transcript"));
        EXPECT_EQ(storedTexts(videoId), QStringList{QStringLiteral("Old line")});
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Old line")});
    }
}

TEST_F(TranscriptOperationsTest, ARecognitionThatEndsAfterAnotherVideoOpenedIsStoredForItsOwnVideoOnly)
{
    scripted->hold();
    const QString first = openClip(QStringLiteral("first.mp4"));
    model->transcribe();
    drainEvents();
    ASSERT_TRUE(model->isTranscriptionBusy());

    const QString second = openClip(QStringLiteral("second.mp4"));
    addSegment(second, QStringLiteral("own"), 0, QStringLiteral("Second's own line"));
    model->loadTranscript();
    // From here on the list holds only what the second video was told.
    statuses.clear();
    scripted->release();
    // The rows appearing and the service falling idle are awaited together, so the checks below do
    // not run in the middle of the end of the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storedTexts(first).isEmpty() && !transcription->isTranscribing(); },
                                test::waitCeiling()));
    EXPECT_EVENTUALLY_FALSE(model->isTranscriptionBusy());

    EXPECT_EQ(storedTexts(first), (QStringList{"Heard 1", "Heard 2"}));
    EXPECT_EQ(storedTexts(second), QStringList{QStringLiteral("Second's own line")});
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Second's own line")});
    EXPECT_FALSE(statuses.contains(QStringLiteral("2 segments")));
}

TEST_F(TranscriptOperationsTest, CaptionsThatArriveAfterAnotherVideoOpenedAreStoredForTheirOwnVideoOnly)
{
    server.setReply(QStringLiteral("/watch"), HttpResponse::ok(watchPage(server.baseUrl()), "text/html"));
    HttpResponse slow = HttpResponse::json(captionTrack(2));
    // Long enough for the second video to be opened before the track arrives.
    slow.delayMs = 300;
    server.setReply(QStringLiteral("/api/timedtext"), slow);
    const QString first = openWebVideo(QStringLiteral("first"));
    model->transcribe();

    const QString second = openClip(QStringLiteral("second.mp4"));
    statuses.clear();
    // The fetch is the first video's: the second shows no spinner while it runs.
    EXPECT_FALSE(model->isTranscriptionBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedTexts(first).size() == 2; }, test::waitCeiling()));
    drainEvents();

    EXPECT_EQ(storedTexts(first), (QStringList{"Caption 1", "Caption 2"}));
    EXPECT_TRUE(model->transcript().empty());
    // Neither an end status nor an empty one may reach the second video when the first one's
    // captions come in.
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(model->currentVideo()->id, second);
}

} // namespace
} // namespace quillora
