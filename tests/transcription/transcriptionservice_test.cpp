/*
 * Runs TranscriptionService against a real database in a temporary home, with scripted recognisers
 * and model factories in place of the real ones. A test puts a recogniser in the factory, has the
 * service load it, starts a coroutine and drives it with QCoro::waitFor, then compares status
 * texts, progress values and stored segments. The order matters: a gate has to be set before the
 * run it is meant to hold, and the recogniser has to be in the factory before the load that should
 * pick it up. Two tests at the end check the decoding options alone, without a service object.
 */
#include "generatedmedia.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"
#include "support/temphome.h"
#include "support/waitceiling.h"
#include "transcription/mediadecoder.h"
#include "transcription/transcriptionservice.h"
#include "transcription/whisperlanguage.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QTest>
#include <QtConcurrent>
#include <QRegularExpression>
#include <QSettings>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

namespace quillora {
namespace {

using namespace std::chrono_literals;

// A recogniser the test scripts. Like the real one it decodes the file with
// MediaDecoder and reports one progress call per 30 s window of what it decoded.
class FakeRecognizer final : public WhisperRecognizer {
public:
    explicit FakeRecognizer(std::vector<RecognitionResult> results = {}) : m_results(std::move(results)) {}
    // The flag is shared, so a test that took it from destroyedFlag() can still read it when this
    // object is gone.
    ~FakeRecognizer() override { *m_destroyed = true; }

    // Goes through fixed stages: note the call, wait at the gate, look once for a cancel, decode,
    // report the windows, then fail or return the script. Tests lean on that order to stop a run
    // at a known point.
    Result<std::vector<RecognitionResult>, RecognizerError>
    transcribeFile(const QString &path, const DecodingOptions &options, const ProgressCallback &progress,
                   const CancelCheck &isCancelled) override
    {
        record(options);
        // Counted before the gate, so a test that sees the count rise knows the run has started
        // and, with a gate set, cannot have gone past it.
        ++fileCalls;
        // Without holdFileRuns() the future is not valid and the run goes straight on. Once the
        // promise is set, later waits return at once too.
        if (m_gate.valid())
            m_gate.wait();
        // This is the single look for a cancel, placed after the gate so that a cancel made while
        // the run is held is certain to be seen. One that comes during decoding goes unnoticed
        // here.
        if (isCancelled && isCancelled()) {
            cancelSeen = true;
            return Failure{RecognizerError{RecognizerError::Kind::Inference, QStringLiteral("cancelled")}};
        }
        // This count stands only when decodesFile is false; otherwise the decoded length replaces
        // it below.
        int windows = windowsWithoutDecoding;
        if (decodesFile) {
            size_t sampleCount = 0;
            // Just the lengths of the runs are added up. The text comes from the script, so the
            // samples themselves are not kept.
            const auto decoded = MediaDecoder::decode(path, [&sampleCount](std::span<const float> run) {
                sampleCount += run.size();
                return true;
            });
            // The decoder's own description travels on in a Media error, which lets a test check
            // the real decoder's wording in the service's status.
            if (!decoded)
                return Failure{RecognizerError{RecognizerError::Kind::Media, decoded.error().description()}};
            // A part window counts as a whole one: 65 s of samples is 65 / 30 = 2.17, so 3
            // windows, and 600 s is exactly 20. The 30.0 keeps the division from being cut down to
            // whole numbers before the rounding up.
            windows = static_cast<int>(std::ceil(sampleCount / (30.0 * MediaDecoder::sampleRateHz)));
        }
        // Indexes start at 0, so the first report is what the status text calls window 1.
        for (int index = 0; index < windows; ++index)
            progress(WindowProgress{index});
        if (failure)
            return Failure{*failure};
        return m_results;
    }

    // Ignores what the samples hold and passes neither the gate nor the cancel look, so it returns
    // at once. Tests of the cancel check call the recorded one themselves.
    Result<std::vector<RecognitionResult>, RecognizerError> transcribeSamples(std::span<const float> samples,
                                                                              const DecodingOptions &options) override
    {
        record(options);
        ++sampleCalls;
        return m_results;
    }

    // Holds every file run until the returned promise is set.
    std::promise<void> holdFileRuns()
    {
        // The shared future lets several runs wait on one promise. If a test leaves early and
        // drops the promise unset, the future still becomes ready, so a held run does not wait for
        // ever.
        std::promise<void> release;
        // Written without a lock, so this has to be called before a run of this recogniser starts.
        m_gate = release.get_future().share();
        return release;
    }

    std::optional<QString> lastLanguage()
    {
        // A run may be recording its options on another thread, so reading them takes the same
        // lock as record().
        std::lock_guard lock(m_mutex);
        return m_lastOptions.language;
    }

    DecodingOptions lastOptions()
    {
        std::lock_guard lock(m_mutex);
        // Hands out a copy that later runs do not overwrite. It carries the cancel check of its
        // run, which a test can go on asking after that run has ended.
        return m_lastOptions;
    }

    std::shared_ptr<std::atomic<bool>> destroyedFlag() const { return m_destroyed; }

    // The plain fields here are set up before a run starts. The atomic ones change during a run
    // while the test reads them.
    bool decodesFile = true;
    int windowsWithoutDecoding = 0;
    std::optional<RecognizerError> failure;
    std::atomic<int> fileCalls{0};
    std::atomic<int> sampleCalls{0};
    std::atomic<bool> cancelSeen{false};

private:
    void record(const DecodingOptions &options)
    {
        std::lock_guard lock(m_mutex);
        // Just the latest options are kept, so a test that wants those of an earlier run has to
        // copy them before starting the next.
        m_lastOptions = options;
    }

    // Not used up by a run: each file or sample call that succeeds returns the same list again.
    std::vector<RecognitionResult> m_results;
    std::shared_future<void> m_gate;
    std::mutex m_mutex;
    DecodingOptions m_lastOptions;
    std::shared_ptr<std::atomic<bool>> m_destroyed = std::make_shared<std::atomic<bool>>(false);
};

// Creation takes a short while, as a download would, so calls made together overlap.
class FakeFactory final : public WhisperRecognizerFactory {
public:
    // Reports each of `downloadSteps` as a download would, going on only once
    // `shown(step)` holds (or after a minute).
    QCoro::Task<RecognizerCreation> create(QString variantName, ModelLoadControl control) override
    {
        // Noted before the first wait and before a scripted failure, so the list counts loads that
        // were started, not loads that worked.
        requested.append(variantName);
        for (const double step : downloadSteps) {
            control.progress(step);
            // Each step gets a fresh time limit, so a step that is never shown ends in a failed
            // expectation instead of a hanging test.
            const QDeadlineTimer ceiling(test::waitCeiling());
            // Sleeping here gives the event loop a turn, in which the service can take up the
            // step. With no `shown` set, the steps follow each other without a wait.
            while (shown && !shown(step) && !ceiling.hasExpired())
                co_await QCoro::sleepFor(10ms);
        }
        co_await QCoro::sleepFor(20ms);
        // Failing only after the pause means a failed load also spends time in the loading state,
        // as a working one does.
        if (failure)
            co_return Failure{*failure};
        // `next` is not cleared here, so later loads would get the same recogniser until a test
        // changes it. With none set, the load gets a new one that recognises nothing.
        std::shared_ptr<WhisperRecognizer> made = next ? next : std::make_shared<FakeRecognizer>();
        co_return RecognizerCreation(std::move(made));
    }

    QStringList requested;
    // A share held here keeps the recogniser alive, so a test that watches for its end needs this
    // reset first.
    std::shared_ptr<FakeRecognizer> next;
    std::optional<RecognizerError> failure;
    std::vector<double> downloadSteps;
    std::function<bool(double)> shown;
};

// A download that reports a third done, then fetches on until it is told to stop,
// as the hub client does between reads.
class EndlessDownloadFactory final : public WhisperRecognizerFactory {
public:
    QCoro::Task<RecognizerCreation> create(QString, ModelLoadControl control) override
    {
        // Runs on a pool thread so that the test's event loop stays free to show the progress and
        // to cancel. The thread uses this factory through `this`, so the factory has to live until
        // `stopped` is set.
        QFuture<RecognizerCreation> download = QtConcurrent::run([control, this] {
            control.progress(1.0 / 3);
            // Nothing but a cancel ends this loop, so a test that starts this download has to
            // cancel it.
            while (!control.isCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Set before the result is handed back, so a test that sees it still has to wait for
            // the run itself to finish.
            stopped = true;
            return RecognizerCreation(
                Failure{RecognizerError{RecognizerError::Kind::Cancelled, QStringLiteral("stopped")}});
        });
        co_return co_await download;
    }

    std::atomic<bool> stopped{false};
};

RecognizedSegment piece(float start, float end, const char *text)
{
    return RecognizedSegment{start, end, QString::fromUtf8(text)};
}

// Two results of five pieces, two of which clean to nothing.
std::vector<RecognitionResult> lectureResults()
{
    // The pieces left after cleaning are the first, third and fifth: "Hello world" at 0 to 4.5 s,
    // "Second line here" at 6 to 9.25 s and "Third part" at 10 to 12.5 s. Between them they cover
    // markers, a marker lacking its second bar, a bracketed sound note, and tabs, line breaks and
    // repeated spaces.
    return {
        RecognitionResult{{piece(0.0f, 4.5f, "<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello   world<|4.50|>"),
                           piece(4.5f, 6.0f, "[MUSIC]")}},
        RecognitionResult{{piece(6.0f, 9.25f, " Second\tline\n here "), piece(9.25f, 10.0f, "<|endoftext|>"),
                           piece(10.0f, 12.5f, "Third <|unclosed> part")}},
    };
}

// Gives each test its own database, factory and service, and logs each status text and progress
// value in the order the service signals them.
class TranscriptionServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // `database` and `service` without checking them.
        ASSERT_TRUE(opened.ok()) << opened.error().description().toStdString();
        database = std::move(opened).value();
        service = std::make_unique<TranscriptionService>(*database, factory);
        // The value is read while the signal is being handled, so the log holds short-lived texts
        // that a look at the end would miss. With the service as context, the connection ends when
        // the service does.
        QObject::connect(service.get(), &TranscriptionService::statusMessageChanged, service.get(),
                         [this] { statuses.append(service->statusMessage()); });
        QObject::connect(service.get(), &TranscriptionService::progressChanged, service.get(),
                         [this] { progressValues.push_back(service->progress()); });
    }

    // An ASSERT in a helper leaves just the helper: if the insert fails, the test is marked as
    // failed but its body goes on.
    void addVideo(const QString &id)
    {
        const std::int64_t now = nowSeconds();
        ASSERT_TRUE(database->insertVideo(Video{id, id, QStringLiteral("Lecture"), 0, 0, now, now, std::nullopt}).ok());
    }

    std::vector<TranscriptSegment> stored(const QString &videoId)
    {
        auto segments = database->fetchTranscriptSegments(videoId);
        EXPECT_TRUE(segments.ok());
        // A failed read counts as a test failure above, so the empty list returned here cannot
        // pass for an empty store.
        return segments.ok() ? segments.value() : std::vector<TranscriptSegment>{};
    }

    // Loads a model whose recogniser is `recognizer`.
    void loadRecognizer(std::shared_ptr<FakeRecognizer> recognizer)
    {
        factory->next = std::move(recognizer);
        // The recogniser is taken up only if this call really loads. When the small model is
        // already in place, ensureModelLoaded() does nothing and the loaded recogniser stays.
        QCoro::waitFor(service->ensureModelLoaded(WhisperModel(WhisperModel::Size::Small).rawValue()));
        // Drops the factory's share, so that the service's hold decides how long the recogniser
        // lives and a later load gets a different one.
        factory->next.reset();
        ASSERT_TRUE(service->isModelLoaded());
        // Clears what the load itself logged, so the test sees the texts and values of its own run
        // alone.
        statuses.clear();
        progressValues.clear();
    }

    // Only builds the path; a test that needs the file to exist has to write it.
    QString file(const QString &name) const { return home.path() + '/' + name; }

    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
    std::unique_ptr<AppDatabase> database;
    // Declared after the database and the factory, so it is destroyed before them.
    std::unique_ptr<TranscriptionService> service;
    QStringList statuses;
    std::vector<double> progressValues;
};

// Takes the whole path at once: no model loaded, nothing stored, a real file to decode, and
// segments cleaned, returned and saved.
TEST_F(TranscriptionServiceTest, TenMinuteFileShowsEveryWindowThenStoresTheCleanedSegments)
{
    const QString path = file("lecture.wav");
    test::generateSilentWav(path, 600);
    const QString videoId = QStringLiteral("file:///lectures/one.wav");
    addVideo(videoId);
    auto recognizer = std::make_shared<FakeRecognizer>(lectureResults());
    factory->next = recognizer;
    // The saved choice decides which model transcribe() asks the factory for, so it has to be set
    // before the run.
    WhisperModel::save(WhisperModel::Size::Medium);

    const std::int64_t before = nowSeconds();
    const std::vector<TranscriptSegment> segments = QCoro::waitFor(service->transcribe(videoId, path));
    const std::int64_t after = nowSeconds();

    // 600 s is 20 windows. After window k (from 1): P = 30k / 600 × 100 = 5k, capped at
    // 99; M = 30k / 60 truncated; T = 600 / 60 + 1.
    QStringList expected{QStringLiteral("Downloading transcription model (~3.1 GB)… first time only"),
                         QStringLiteral("Downloading transcription model… first time only"),
                         QStringLiteral("Model ready"),
                         QStringLiteral("Transcribing — 0% (this can take several minutes)")};
    // For k = 1 this gives 5% at minute 0, as 1 / 2 is cut to 0. For k = 19 it gives 95% at minute
    // 9, and for k = 20 the cap turns 100 into 99, at minute 10.
    for (int k = 1; k <= 20; ++k)
        expected.append(QStringLiteral("Transcribing — %1% · minute %2 of 11").arg(std::min(5 * k, 99)).arg(k / 2));
    expected.append(QStringLiteral("Done — 3 segments"));
    // Comparing the whole list also catches a text that is repeated, missing or out of order.
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(factory->requested, QStringList{QStringLiteral("openai_whisper-medium")});
    EXPECT_EQ(service->progress(), 1.0);
    ASSERT_FALSE(progressValues.empty());
    // The last window stops at 0.99; the step to 1.0 comes as a separate change when the run is
    // done.
    EXPECT_DOUBLE_EQ(progressValues[progressValues.size() - 2], 0.99);
    EXPECT_FALSE(service->isTranscribing());

    ASSERT_EQ(segments.size(), 3u);
    const struct {
        double start, end;
        const char *text;
    } kept[] = {{0.0, 4.5, "Hello world"}, {6.0, 9.25, "Second line here"}, {10.0, 12.5, "Third part"}};
    // Four groups of 8, 4, 4, 4 and 12 digits would not do: the pattern wants five, in capitals
    // and without braces, so a lower-case id fails.
    const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].videoId, videoId);
        EXPECT_EQ(segments[i].startSeconds, kept[i].start);
        EXPECT_EQ(segments[i].endSeconds, kept[i].end);
        EXPECT_EQ(segments[i].text, QString::fromUtf8(kept[i].text));
        EXPECT_TRUE(upperUuid.match(segments[i].id).hasMatch()) << segments[i].id.toStdString();
        // One time stamp serves the whole run, so its segments can be told apart from those of
        // another run but not from each other.
        EXPECT_EQ(segments[i].createdAt, segments[0].createdAt);
    }
    // The exact second is not known beforehand, so the stamp is held between clock readings taken
    // before and after the run.
    EXPECT_GE(segments[0].createdAt, before);
    EXPECT_LE(segments[0].createdAt, after);
    EXPECT_NE(segments[0].id, segments[1].id);

    // Reads the rows back to show that the ids returned to the caller are the ones in the store,
    // in the same order.
    const std::vector<TranscriptSegment> inStore = stored(videoId);
    ASSERT_EQ(inStore.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(inStore[i].id, segments[i].id);
        EXPECT_EQ(inStore[i].text, segments[i].text);
    }
}

TEST_F(TranscriptionServiceTest, SegmentsOfOneRunAreStoredAllOrNone)
{
    const QString path = file("short.wav");
    test::generateSilentWav(path, 5);
    const QString videoId = QStringLiteral("file:///lectures/two.wav");
    addVideo(videoId);
    // The store refuses the second segment of the run; the first must not stay behind.
    ASSERT_TRUE(database->dbQueue()
                    .write([](Connection &db) {
                        // The trigger compares against the cleaned text, as that is what gets
                        // inserted. ABORT undoes only the failing insert, so the first row
                        // disappears only if the run is rolled back as a whole.
                        return db.executeScript("CREATE TRIGGER refuse_second BEFORE INSERT ON transcript_segments "
                                                "WHEN NEW.text = 'Second line here' "
                                                "BEGIN SELECT RAISE(ABORT, 'disk quota reached'); END;");
                    })
                    .ok());
    loadRecognizer(std::make_shared<FakeRecognizer>(lectureResults()));

    const auto segments = QCoro::waitFor(service->transcribeFile(videoId, path));

    EXPECT_TRUE(segments.empty());
    EXPECT_TRUE(stored(videoId).empty());
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_TRUE(statuses.last().startsWith(QStringLiteral("Failed: "))) << statuses.last().toStdString();
    // The store's own message has to reach the status, so the user learns the cause and not just
    // that something failed.
    EXPECT_TRUE(statuses.last().contains(QStringLiteral("disk quota reached"))) << statuses.last().toStdString();
    EXPECT_FALSE(service->isTranscribing());
}

TEST_F(TranscriptionServiceTest, StoredTranscriptIsReturnedWithoutLoadingOrRecognising)
{
    const QString videoId = QStringLiteral("youtube:dQw4w9WgXcQ");
    addVideo(videoId);
    const std::int64_t now = nowSeconds();
    // Inserted with the later one first, so the order checked below has to come from sorting by
    // start time and not from the order of insertion.
    ASSERT_TRUE(database
                    ->insertTranscriptSegments({
                        TranscriptSegment{newRecordId(), videoId, 12.0, 15.0, QStringLiteral("later"), now},
                        TranscriptSegment{newRecordId(), videoId, 1.0, 4.0, QStringLiteral("first"), now},
                    })
                    .ok());
    // Its script would give three segments, so the two stored ones cannot be mistaken for a fresh
    // recognition.
    auto recognizer = std::make_shared<FakeRecognizer>(lectureResults());
    factory->next = recognizer;

    // The path names no file, which shows that a stored transcript is enough and the media is not
    // needed.
    const auto segments = QCoro::waitFor(service->transcribe(videoId, file("not-even-there.mp4")));

    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].text, QStringLiteral("first"));
    EXPECT_EQ(segments[1].text, QStringLiteral("later"));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Transcript loaded")});
    EXPECT_TRUE(factory->requested.isEmpty());
    EXPECT_FALSE(service->isModelLoaded());
    EXPECT_EQ(recognizer->fileCalls, 0);
}

TEST_F(TranscriptionServiceTest, UnknownDurationCountsWindowsAndKeepsProgressAtZero)
{
    // Not a media file, so no duration; this recogniser does not read the file.
    const QString path = file("capture.bin");
    test::writeFile(path, "raw bytes");
    const QString videoId = QStringLiteral("file:///capture.bin");
    addVideo(videoId);
    auto recognizer = std::make_shared<FakeRecognizer>(lectureResults());
    recognizer->decodesFile = false;
    recognizer->windowsWithoutDecoding = 3;
    loadRecognizer(recognizer);

    const auto segments = QCoro::waitFor(service->transcribeFile(videoId, path));

    // Without a duration there is no share to work out, so the texts count windows and give
    // neither a percentage nor a minute.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Transcribing audio…"), QStringLiteral("Transcribing — window 1…"),
                                     QStringLiteral("Transcribing — window 2…"),
                                     QStringLiteral("Transcribing — window 3…"), QStringLiteral("Done — 3 segments")}));
    // The window reports change no progress value; the only change is the jump to 1.0 at the end.
    EXPECT_EQ(progressValues, std::vector<double>{1.0});
    EXPECT_EQ(segments.size(), 3u);
}

TEST_F(TranscriptionServiceTest, RunsThatKeepNothingStoreNothingAndCountPlainly)
{
    const QString path = file("quiet.wav");
    test::generateSilentWav(path, 1);
    struct Case {
        const char *videoId;
        std::vector<RecognitionResult> results;
        const char *status;
        size_t count;
    };
    // The first case has two pieces that both clean to nothing, so the run succeeds with 0
    // segments. The second keeps one, which needs the singular "segment".
    const Case cases[] = {
        {"file:///none.wav", {RecognitionResult{{piece(0, 1, "<|nospeech|>"), piece(1, 2, "[BLANK_AUDIO]")}}},
         "Done — 0 segments", 0},
        {"file:///one.wav", {RecognitionResult{{piece(0, 1, " Yes. ")}}}, "Done — 1 segment", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.videoId);
        addVideo(QString::fromUtf8(c.videoId));
        // A switch always loads afresh, so each case gets its own recogniser.
        factory->next = std::make_shared<FakeRecognizer>(c.results);
        // The second case finds the small model already loaded. ensureModelLoaded() would leave it
        // in place and the first case's recogniser would answer again.
        QCoro::waitFor(service->switchModel(WhisperModel::Size::Small));
        statuses.clear();
        const auto segments = QCoro::waitFor(service->transcribeFile(QString::fromUtf8(c.videoId), path));
        EXPECT_EQ(segments.size(), c.count);
        EXPECT_EQ(stored(QString::fromUtf8(c.videoId)).size(), c.count);
        EXPECT_EQ(statuses.last(), QString::fromUtf8(c.status));
    }
}

TEST_F(TranscriptionServiceTest, NonMediaFileFailsClearlyAndChangesNothingStored)
{
    const QString path = file("slides.pdf");
    test::writeFile(path, "%PDF-1.4 not audio at all");
    const QString videoId = QStringLiteral("file:///slides.pdf");
    const QString otherId = QStringLiteral("file:///other.wav");
    addVideo(videoId);
    addVideo(otherId);
    const std::int64_t now = nowSeconds();
    // A row of another video, there to show that a failed run leaves the rest of the store alone.
    ASSERT_TRUE(database->insertTranscriptSegments({TranscriptSegment{newRecordId(), otherId, 0, 1, "kept", now}}).ok());
    loadRecognizer(std::make_shared<FakeRecognizer>(lectureResults()));

    const auto segments = QCoro::waitFor(service->transcribe(videoId, path));

    EXPECT_TRUE(segments.empty());
    // The text is built in layers: the service's "Failed: ", the wording for a Media error, then
    // the decoder's description with the bare file name and FFmpeg's own reason in brackets.
    EXPECT_EQ(service->statusMessage(),
              QStringLiteral("Failed: The audio could not be read: “slides.pdf” could not be opened as audio or video "
                             "(Invalid data found when processing input)."));
    EXPECT_FALSE(service->isTranscribing());
    EXPECT_TRUE(stored(videoId).empty());
    ASSERT_EQ(stored(otherId).size(), 1u);
    EXPECT_EQ(stored(otherId)[0].text, QStringLiteral("kept"));
}

TEST_F(TranscriptionServiceTest, EachRunStoresUnderTheVideoItStartedFor)
{
    const QString path = file("shared.wav");
    test::generateSilentWav(path, 2);
    const QString first = QStringLiteral("file:///first.wav");
    const QString second = QStringLiteral("file:///second.wav");
    addVideo(first);
    addVideo(second);
    auto recognizer = std::make_shared<FakeRecognizer>(lectureResults());
    // Set before the load and so before both runs. The gate keeps the first run from finishing
    // before the second is asked for, and setting the promise once frees both.
    std::promise<void> release = recognizer->holdFileRuns();
    loadRecognizer(recognizer);

    auto firstRun = service->transcribeFile(first, path);
    auto secondRun = service->transcribeFile(second, path);
    release.set_value();
    const auto firstSegments = QCoro::waitFor(firstRun);
    const auto secondSegments = QCoro::waitFor(secondRun);

    ASSERT_EQ(stored(first).size(), 3u);
    ASSERT_EQ(stored(second).size(), 3u);
    // The file and the script are the same for both runs, so the video id is all that can tell
    // their segments apart.
    EXPECT_EQ(firstSegments[0].videoId, first);
    EXPECT_EQ(secondSegments[0].videoId, second);
}

TEST_F(TranscriptionServiceTest, SwitchingModelDuringARunKeepsThatRunsRecogniserAlive)
{
    const QString path = file("switch.wav");
    test::generateSilentWav(path, 2);
    const QString videoId = QStringLiteral("file:///switch.wav");
    addVideo(videoId);
    auto running = std::make_shared<FakeRecognizer>(lectureResults());
    std::promise<void> release = running->holdFileRuns();
    // Taken now, because the test gives up its own share of the recogniser below and could not ask
    // it later.
    const auto runningDestroyed = running->destroyedFlag();
    loadRecognizer(running);
    // With the factory's share dropped by loadRecognizer(), the service is now what keeps the
    // recogniser alive. The switch below takes that away.
    running.reset();

    {
        // The block ends the life of `run` before the last checks, so that whatever the coroutine
        // still holds is let go.
        auto run = service->transcribeFile(videoId, path);
        // The switch finishes while the run is still held at its gate, so a run does not block a
        // change of model.
        QCoro::waitFor(service->switchModel(WhisperModel::Size::Large));
        EXPECT_EQ(service->loadedModelName(), QStringLiteral("openai_whisper-large-v3_turbo"));
        // The service has moved on to the new model, so the run's own share is what keeps the old
        // recogniser from being destroyed while in use.
        EXPECT_FALSE(*runningDestroyed);

        release.set_value();
        const auto segments = QCoro::waitFor(run);
        EXPECT_EQ(segments.size(), 3u);
        EXPECT_EQ(service->statusMessage(), QStringLiteral("Done — 3 segments"));
    }
    // Once the run and its worker are gone, nothing holds the old model any more.
    QThreadPool::globalInstance()->waitForDone();
    // The wait above is needed because a pool thread can hold its share for a moment after the run
    // has delivered its result.
    EXPECT_TRUE(*runningDestroyed);
    EXPECT_EQ(QSettings().value("whisperModel").toString(), QStringLiteral("openai_whisper-large-v3_turbo"));
}

TEST_F(TranscriptionServiceTest, RunOutlivingItsServiceEndsQuietlyAndStoresNothing)
{
    const QString path = file("orphan.wav");
    test::generateSilentWav(path, 65);
    const QString videoId = QStringLiteral("file:///orphan.wav");
    addVideo(videoId);
    auto recognizer = std::make_shared<FakeRecognizer>(lectureResults());
    std::promise<void> release = recognizer->holdFileRuns();
    loadRecognizer(recognizer);

    // The coroutine is kept in the test, so it can still be waited for when the service that
    // started it is gone.
    auto run = service->transcribeFile(videoId, path);
    // Until the recogniser is running (held at its gate).
    for (int waited = 0; recognizer->fileCalls == 0 && waited < 500; ++waited)
        QCoro::waitFor(QCoro::sleepFor(10ms));
    // Up to 500 turns of 10 ms, about 5 s, are allowed for the start. Going on without a started
    // run would test nothing, hence the ASSERT.
    ASSERT_EQ(recognizer->fileCalls, 1);
    // Destroyed while the recogniser is held, so the 3 window reports of the 65 s file and the
    // result all come after the service's end.
    service.reset();
    release.set_value();
    const auto segments = QCoro::waitFor(run);
    // The window reports posted after the service went are dropped, not delivered.
    QCoreApplication::processEvents();

    EXPECT_TRUE(segments.empty());
    EXPECT_TRUE(stored(videoId).empty());
}

TEST_F(TranscriptionServiceTest, ACancelledTranscriptionIsIdleAtOnceAndStoresNoSegments)
{
    const QString path = file("long.wav");
    test::generateSilentWav(path, 65);
    const QString videoId = QStringLiteral("file:///long.wav");
    addVideo(videoId);
    auto recognizer = std::make_shared<FakeRecognizer>(lectureResults());
    std::promise<void> release = recognizer->holdFileRuns();
    loadRecognizer(recognizer);

    auto run = service->transcribe(videoId, path);
    // The count rises before the gate, so from here the run is known to be under way and unable to
    // finish until released.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recognizer->fileCalls == 1; }, test::waitCeiling()));
    ASSERT_TRUE(service->isTranscribing());

    service->cancelTranscription(videoId);

    // Checked before the gate is opened: the service counts as idle from the cancel itself, not
    // from the moment the recogniser gives up.
    EXPECT_FALSE(service->isTranscribing());
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Transcription cancelled"));
    release.set_value();
    const auto segments = QCoro::waitFor(run);
    EXPECT_TRUE(recognizer->cancelSeen) << "the recogniser is told to stop between tokens";
    EXPECT_TRUE(segments.empty());
    EXPECT_TRUE(stored(videoId).empty());
    // Checked again because the recogniser's "cancelled" error arrives only now and must not
    // replace the text with a "Failed: " one.
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Transcription cancelled"));

    // The next run of the same video is not cancelled by the earlier one.
    auto again = std::make_shared<FakeRecognizer>(lectureResults());
    loadRecognizer(again);
    EXPECT_EQ(QCoro::waitFor(service->transcribe(videoId, path)).size(), 3u);
}

TEST_F(TranscriptionServiceTest, TheModelDownloadShowsItsShareDoneAndCancelStopsIt)
{
    auto downloads = std::make_shared<EndlessDownloadFactory>();
    // A second service on the same database, as the fixture's own is tied to the other factory.
    // Declared after `downloads`, it is destroyed first.
    TranscriptionService downloading(*database, downloads);
    WhisperModel::save(WhisperModel::Size::Small);
    const QString videoId = QStringLiteral("file:///waits.wav");
    addVideo(videoId);

    // The file is never written: the run waits for the model and is cancelled before it would need
    // the media.
    auto run = downloading.transcribe(videoId, file("waits.wav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloading.modelDownloadFraction() > 0; }, test::waitCeiling()));
    EXPECT_DOUBLE_EQ(downloading.modelDownloadFraction(), 1.0 / 3);
    // A third is shown as a whole percentage, 33, while the fraction itself keeps its full value.
    EXPECT_EQ(downloading.statusMessage(), QStringLiteral("Downloading transcription model — 33%"));

    downloading.cancelTranscription(videoId);

    EXPECT_FALSE(downloading.isLoadingModel());
    EXPECT_FALSE(downloading.isTranscribing());
    // -1 stands for no download to show, which keeps it apart from 0, a download that has only
    // begun.
    EXPECT_EQ(downloading.modelDownloadFraction(), -1) << "a stopped download still shown";
    // The service is idle at once, but the download thread looks for the cancel every 5 ms, so its
    // end has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return downloads->stopped.load(); }, test::waitCeiling()));
    EXPECT_TRUE(QCoro::waitFor(run).empty());
    EXPECT_FALSE(downloading.isModelLoaded());
    EXPECT_TRUE(downloading.loadErrorMessage().isEmpty()) << "a cancel is not a failure";
}

TEST_F(TranscriptionServiceTest, ConcurrentEnsureCallsShareOneLoad)
{
    const QString name = QStringLiteral("openai_whisper-small");
    auto first = service->ensureModelLoaded(name);
    // Made while the first load is still in the factory's 20 ms pause, so it finds a load of the
    // same model to join.
    auto second = service->ensureModelLoaded(name);
    QCoro::waitFor(first);
    QCoro::waitFor(second);

    EXPECT_EQ(factory->requested, QStringList{name});
    // Each text appears once, so the joining call adds none of its own. The line giving the size
    // is absent, as it appears only when transcribe() starts the load.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Downloading transcription model… first time only"),
                                     QStringLiteral("Model ready")}));
    EXPECT_TRUE(service->isModelLoaded());
    EXPECT_EQ(service->loadedModelName(), name);
    EXPECT_FALSE(service->isLoadingModel());

    // Already loaded: nothing happens, not even a status text.
    statuses.clear();
    QCoro::waitFor(service->ensureModelLoaded(name));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(factory->requested.size(), 1);
}

TEST_F(TranscriptionServiceTest, AFirstDownloadShowsItsShareAsItGoesAndNothingOnceItIsDone)
{
    std::vector<double> seen;
    QObject::connect(service.get(), &TranscriptionService::modelDownloadFractionChanged, service.get(),
                     [&] { seen.push_back(service->modelDownloadFraction()); });
    EXPECT_EQ(service->modelDownloadFraction(), -1) << "a download shown before any was asked for";
    factory->downloadSteps = {0.25, 0.75, 1.5};
    // Holds the factory at each step until the service shows it, so no step is overtaken by the
    // next. The step of 1.5 is awaited as 1.0, since the share is capped there.
    factory->shown = [&](double step) { return service->modelDownloadFraction() == std::min(step, 1.0); };

    QCoro::waitFor(service->ensureModelLoaded(QStringLiteral("openai_whisper-small")));

    // The closing -1 takes the display away once the model is loaded.
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.75, 1.0, -1})) << "a share above the whole was shown as it came";
    EXPECT_TRUE(service->isModelLoaded());
}

TEST_F(TranscriptionServiceTest, StoppingEndsTheRunsUnderWayAndNotTheOnesThatFollow)
{
    auto recognizer = std::make_shared<FakeRecognizer>(lectureResults());
    loadRecognizer(recognizer);
    // One second of silence at 16,000 samples a second, well above the tenth of a second a
    // recognition needs.
    const std::vector<float> second(16000, 0.f);

    // GIVEN a recognition under way (its options as its thread holds them)
    QCoro::waitFor(service->transcribeSamples(second));
    // The fake has already returned, but the copied check answers as it would for a thread still
    // at work, so the test needs no second thread.
    const DecodingOptions running = recognizer->lastOptions();
    // Asserted first, because the lines below call the check and an empty one cannot be called.
    ASSERT_TRUE(running.isCancelled);
    EXPECT_FALSE(running.isCancelled()) << "a run nobody stopped was ended";

    // WHEN the application quits
    service->stopRunningRecognitions();

    // THEN that run ends at its next look, and a run started afterwards does not
    EXPECT_TRUE(running.isCancelled()) << "the pass would hold the quitting process";
    // A new run gets a check of its own that starts out as not cancelled, so stopping does not
    // shut the service for later work.
    QCoro::waitFor(service->transcribeSamples(second));
    const DecodingOptions later = recognizer->lastOptions();
    ASSERT_TRUE(later.isCancelled);
    EXPECT_FALSE(later.isCancelled());
    // Asked again after the new run: starting it must not bring the stopped one back to life.
    EXPECT_TRUE(running.isCancelled());
}

TEST_F(TranscriptionServiceTest, EnsureForAnotherModelWaitsForTheRunningLoadThenLoadsItsOwn)
{
    auto small = service->ensureModelLoaded(QStringLiteral("openai_whisper-small"));
    auto medium = service->ensureModelLoaded(QStringLiteral("openai_whisper-medium"));
    // Asks for a model whose load is itself still waiting behind the small one. It has to join
    // that load and not start a third, so the factory is asked twice in all.
    auto mediumAgain = service->ensureModelLoaded(QStringLiteral("openai_whisper-medium"));
    QCoro::waitFor(small);
    QCoro::waitFor(medium);
    QCoro::waitFor(mediumAgain);

    EXPECT_EQ(factory->requested,
              (QStringList{QStringLiteral("openai_whisper-small"), QStringLiteral("openai_whisper-medium")}));
    EXPECT_EQ(service->loadedModelName(), QStringLiteral("openai_whisper-medium"));
}

TEST_F(TranscriptionServiceTest, AWindowAskingForTheNewModelDuringASwitchWaitsForThatSwitch)
{
    loadRecognizer(std::make_shared<FakeRecognizer>());
    // The load above went through the same factory, so its request is removed before the switch is
    // counted.
    factory->requested.clear();
    const QString large = WhisperModel(WhisperModel::Size::Large).rawValue();

    auto switching = service->switchModel(WhisperModel::Size::Large);
    auto window = service->ensureModelLoaded(large);
    // Waits for the later call first, to show that it does not return before the model is in
    // place, whoever started the load.
    QCoro::waitFor(window);
    EXPECT_EQ(service->loadedModelName(), large) << "the window waited for the switch's load";
    QCoro::waitFor(switching);

    // A single request shows that the two calls shared the switch's load.
    EXPECT_EQ(factory->requested, QStringList{large});
}

TEST_F(TranscriptionServiceTest, FailedLoadShowsInStatusAndErrorAndTheTranscriptionStopsThere)
{
    factory->failure = RecognizerError{RecognizerError::Kind::Download, QStringLiteral("HTTP 503 from the model hub")};
    const QString videoId = QStringLiteral("file:///failed.wav");
    addVideo(videoId);

    // The file does not exist, yet the status names the model: the run ends at the failed load and
    // never gets to the media.
    const auto segments = QCoro::waitFor(service->transcribe(videoId, file("failed.wav")));

    const QString failed =
        QStringLiteral("Model failed: The transcription model could not be downloaded: HTTP 503 from the model hub");
    EXPECT_TRUE(segments.empty());
    // The failure is the last entry, so the transcription that gave up adds neither "Model not
    // loaded" nor a "Failed: " text over it.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Downloading transcription model (~970 MB)… first time only"),
                                     QStringLiteral("Downloading transcription model… first time only"), failed}))
        << "the cause stays the last word";
    EXPECT_EQ(service->loadErrorMessage(), failed);
    EXPECT_FALSE(service->isLoadingModel());
    EXPECT_FALSE(service->isModelLoaded());
    EXPECT_TRUE(service->loadedModelName().isEmpty());
    EXPECT_FALSE(service->isTranscribing());

    // No load is left pending: the next call tries again, and a success clears the error.
    factory->failure.reset();
    QCoro::waitFor(service->ensureModelLoaded(QStringLiteral("openai_whisper-small")));
    EXPECT_EQ(factory->requested.size(), 2);
    EXPECT_TRUE(service->isModelLoaded());
    EXPECT_TRUE(service->loadErrorMessage().isEmpty());
}

TEST_F(TranscriptionServiceTest, FailedSwitchLeavesNoModelButKeepsTheNewChoice)
{
    loadRecognizer(std::make_shared<FakeRecognizer>());
    // Set after the first load, so that one succeeds and only the switch fails.
    factory->failure = RecognizerError{RecognizerError::Kind::ModelFiles, QStringLiteral("encoder.safetensors")};

    QCoro::waitFor(service->switchModel(WhisperModel::Size::Medium));

    // The old model is given up for the switch and does not come back when the new one fails to
    // load.
    EXPECT_FALSE(service->isModelLoaded());
    EXPECT_TRUE(service->loadedModelName().isEmpty());
    EXPECT_TRUE(service->loadErrorMessage().startsWith(QStringLiteral("Model failed: ")));
    EXPECT_EQ(service->statusMessage(), service->loadErrorMessage());
    // The choice is saved even though its load failed, so the setting and the loaded model can
    // differ.
    EXPECT_EQ(WhisperModel::loadSaved(), WhisperModel::Size::Medium);
    // transcribeFile() does not load a model itself, unlike transcribe(): with none in place it
    // ends at once with its own status text.
    const auto segments = QCoro::waitFor(service->transcribeFile(QStringLiteral("file:///x.wav"), file("x.wav")));
    EXPECT_TRUE(segments.empty());
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Model not loaded"));
}

TEST_F(TranscriptionServiceTest, SampleBuffersNeedATenthOfASecondAndCarryTheLanguage)
{
    // Three pieces over two results: the marker and the sound note go, the double space shrinks,
    // and the rest is joined with single spaces to "Magandang umaga po".
    auto recognizer = std::make_shared<FakeRecognizer>(std::vector<RecognitionResult>{
        RecognitionResult{{piece(0, 2, "<|tl|> Magandang"), piece(2, 3, "[NOISE]")}},
        RecognitionResult{{piece(3, 5, " umaga  po ")}},
    });
    // A full second of samples, so the missing model is the only reason for having no text.
    EXPECT_EQ(QCoro::waitFor(service->transcribeSamples(std::vector<float>(16000))), std::nullopt);
    loadRecognizer(recognizer);
    // Saved in capitals on purpose: the recogniser has to get the code in lower case, as checked
    // below.
    WhisperLanguage::save(WhisperLanguage::other(QStringLiteral("TL")));

    // One sample short of 1600, which is a tenth of a second at 16,000 a second, so the recogniser
    // is not called at all.
    EXPECT_EQ(QCoro::waitFor(service->transcribeSamples(std::vector<float>(1599))), std::nullopt);
    EXPECT_EQ(recognizer->sampleCalls, 0);

    EXPECT_EQ(QCoro::waitFor(service->transcribeSamples(std::vector<float>(1600))),
              std::optional<QString>(QStringLiteral("Magandang umaga po")));
    EXPECT_EQ(recognizer->sampleCalls, 1);
    EXPECT_EQ(recognizer->lastLanguage(), std::optional<QString>(QStringLiteral("tl")));
    // Recognising samples leaves the status alone, so it does not write over the texts of a file
    // run or a load.
    EXPECT_TRUE(statuses.isEmpty());

    WhisperLanguage::save(WhisperLanguage::automatic());
    (void)QCoro::waitFor(service->transcribeSamples(std::vector<float>(1600)));
    // An automatic choice is passed on as no language at all, not as a code of its own.
    EXPECT_EQ(recognizer->lastLanguage(), std::nullopt);
    EXPECT_FALSE(recognizer->lastOptions().shortWindowContext);

    // A live window asks for the short context and decoding bounded to its five seconds.
    (void)QCoro::waitFor(service->transcribeSamples(std::vector<float>(80000), true));
    EXPECT_TRUE(recognizer->lastOptions().shortWindowContext);
    // 80,000 samples are 5 s, and 224 tokens for 30 s come to 224 × 5 / 30 = 37.3, rounded up to
    // 38.
    EXPECT_EQ(recognizer->lastOptions().sampleLength, 38);
    EXPECT_EQ(recognizer->lastOptions().temperatureFallbackCount, 0);
    EXPECT_EQ(recognizer->lastOptions().language, std::nullopt);
}

TEST_F(TranscriptionServiceTest, LiveWindowsAreRecognisedTogetherWithATextForEach)
{
    auto recognizer = std::make_shared<FakeRecognizer>(std::vector<RecognitionResult>{
        RecognitionResult{{piece(0, 5, " the vote ")}},
    });
    loadRecognizer(recognizer);
    WhisperLanguage::save(WhisperLanguage::other(QStringLiteral("EN")));

    // The window under a tenth of a second goes to no recogniser and has no text.
    const std::vector<std::optional<QString>> texts = QCoro::waitFor(service->transcribeLiveWindows(
        {std::vector<float>(80000), std::vector<float>(100), std::vector<float>(80000)}));
    // The texts keep the places of their windows, so the short one leaves a gap in the middle
    // instead of moving the third text up.
    EXPECT_EQ(texts, (std::vector<std::optional<QString>>{QStringLiteral("the vote"), std::nullopt,
                                                          QStringLiteral("the vote")}));
    EXPECT_EQ(recognizer->sampleCalls, 2);
    // The recorded options are those of whichever window came last. Both recognised windows have
    // the same length, so it does not matter which.
    EXPECT_EQ(recognizer->lastOptions().sampleLength, 38);
    EXPECT_TRUE(recognizer->lastOptions().unsureWindowIsSilent);
    EXPECT_EQ(recognizer->lastLanguage(), std::optional<QString>(QStringLiteral("en")));
    EXPECT_TRUE(statuses.isEmpty());
}

TEST(RecognizerOptionsTest, EveryRunDecodesTheSameWayApartFromTheLanguage)
{
    // Gives the test settings of its own, so a language saved elsewhere cannot turn up in the
    // options.
    test::TempHome home;
    const DecodingOptions options = TranscriptionService::makeRecognizerOptions();
    EXPECT_EQ(options.task, DecodingTask::Transcribe);
    EXPECT_EQ(options.language, std::nullopt);
    EXPECT_EQ(options.temperature, 0.0f);
    EXPECT_EQ(options.temperatureIncrementOnFallback, 0.2f);
    // Starting at 0.0 and rising by 0.2, five fallbacks end at a temperature of 1.0.
    EXPECT_EQ(options.temperatureFallbackCount, 5);
    EXPECT_EQ(options.sampleLength, 224);
    EXPECT_EQ(options.topK, 5);
    // Special tokens stay in the recognised text, which is why the service has to clean them out
    // before storing a segment.
    EXPECT_FALSE(options.skipSpecialTokens);
    EXPECT_FALSE(options.withoutTimestamps);
    EXPECT_EQ(options.compressionRatioThreshold, 2.4f);
    EXPECT_EQ(options.logProbThreshold, -1.0f);
    EXPECT_EQ(options.firstTokenLogProbThreshold, -1.5f);
    EXPECT_EQ(options.noSpeechThreshold, 0.6f);
    EXPECT_EQ(options.chunkingStrategy, ChunkingStrategy::None);
}

TEST(RecognizerOptionsTest, ALiveWindowDecodesWhatItsLengthOfSpeechCanHold)
{
    test::TempHome home;
    // The token counts fit 224 × seconds / 30, rounded up and capped at 224: 12 s gives 89.6, so
    // 90, and 0.1 s gives 0.75, so 1. The fallback rounds fit 5 × seconds / 30, cut down and
    // capped at 5: 5 s gives 0.83, so 0, and 12 s gives 2.
    const struct {
        double seconds;
        int tokens;
        int fallbackRounds;
    } cases[] = {{5.0, 38, 0}, {12.0, 90, 2}, {30.0, 224, 5}, {45.0, 224, 5}, {0.1, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const DecodingOptions options = TranscriptionService::makeLiveWindowOptions(c.seconds);
        EXPECT_EQ(options.sampleLength, c.tokens);
        EXPECT_EQ(options.temperatureFallbackCount, c.fallbackRounds);
        // One segment per window, encoded over its own length; a failed window is no speech.
        EXPECT_TRUE(options.withoutTimestamps);
        EXPECT_TRUE(options.shortWindowContext);
        EXPECT_TRUE(options.unsureWindowIsSilent);
        // The thresholds are the same as for a file run; a live window differs in its limits and
        // in how an unsure result is taken.
        EXPECT_EQ(options.logProbThreshold, -1.0f);
        EXPECT_EQ(options.noSpeechThreshold, 0.6f);
    }
    // A file run must not treat an unsure window as silence, so the setting belongs to live
    // windows alone.
    EXPECT_FALSE(TranscriptionService::makeRecognizerOptions().unsureWindowIsSilent);
}

} // namespace
} // namespace quillora
