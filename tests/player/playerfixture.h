/*
 * Builds a PlayerViewModel whose database and transcription service are real, while playback,
 * time, file lengths and index updates are in the test's hands. SetUp opens the database, builds
 * the service on it and then the model on both. makeModel() gives the fakes to the model and keeps
 * plain pointers, through which tests set a state and report it. Length reads wait in durations
 * until a test finishes them, and index updates are recorded in indexCalls. TearDown unblocks the
 * recognizer, runs pending events and destroys the model before the rest.
 */
#pragma once

#include "fakeclock.h"
#include "fakeplayers.h"
#include "player/playerviewmodel.h"
#include "store/appdatabase.h"
#include "support/heldrecognizerfactory.h"
#include "support/temphome.h"
#include "transcription/transcriptionservice.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillora::test {

// Duration reads that finish when the test says.
struct HeldDurations {
    struct Read {
        QString path;
        // Shared because a QPromise can be moved but not copied, and Read is copied into the
        // vector.
        std::shared_ptr<QPromise<double>> promise;
    };
    std::vector<Read> reads;

    // The index follows the order in which the model asked; at() throws if no such read was made.
    // The result is added first, since a finished promise accepts no more.
    void finish(size_t index, double seconds)
    {
        reads.at(index).promise->addResult(seconds);
        reads.at(index).promise->finish();
    }
};

// Holds copies, because the callback gets references that need not outlast the call.
struct IndexCall {
    Video video;
    std::vector<Note> notes;
};

// A player model over a real database file in a fresh home, a real transcription
// service, a fake clock and fake players.
class PlayerTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
        db = std::move(*opened);
        factory = std::make_shared<HeldRecognizerFactory>();
        transcription = std::make_unique<TranscriptionService>(*db, factory);
        model = makeModel();
    }

    // A held model load is let go first and its events run while the model still exists to receive
    // them.
    void TearDown() override
    {
        factory->release();
        drainEvents();
        model.reset();
    }

    // Each call points player and clock at the new model's fakes, so a test that builds a second
    // model loses its handle on the first one's. It also uses up nextCaptureService: a further
    // model gets none unless the test sets it again.
    std::unique_ptr<PlayerViewModel> makeModel()
    {
        auto playback = std::make_unique<FakeLocalPlayback>();
        auto fakeClock = std::make_unique<FakeClock>();
        // Taken before the moves below, which leave both unique_ptrs empty.
        player = playback.get();
        clock = fakeClock.get();
        return std::make_unique<PlayerViewModel>(PlayerCollaborators{
            *db,
            *transcription,
            std::move(playback),
            std::move(fakeClock),
            std::move(nextCaptureService),
            [this](const Video &video, const std::vector<Note> &notes) { indexCalls.push_back({video, notes}); },
            [this](QString path) {
                // Started but not finished, so the model sees a read still in progress until the
                // test calls finish().
                auto promise = std::make_shared<QPromise<double>>();
                promise->start();
                durations.reads.push_back({path, promise});
                return promise->future();
            },
        });
    }

    // Handling one event may queue another, so three rounds let short chains run out. This does
    // not wait for work on other threads.
    static void drainEvents()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // An existing media file (its content does not matter to the fakes).
    QString makeFile(const QString &name)
    {
        const QString path = home.path() + QStringLiteral("/media/") + name;
        writeFile(path, "media");
        return path;
    }

    // A function that returns a value cannot use ASSERT, so a missing row is recorded as a failure
    // and an empty Video is returned, which keeps the caller from dereferencing nothing.
    Video storedVideo(const QString &id)
    {
        auto found = db->fetchVideo(id);
        EXPECT_TRUE(found.ok() && found->has_value()) << qPrintable(id);
        return found.ok() && found->has_value() ? **found : Video{};
    }

    // A failed ASSERT in a helper like this ends the helper, not the test that called it.
    void addNote(const QString &videoId, const QString &id, double at, const QString &body)
    {
        ASSERT_TRUE(db->insertNote(Note{id, videoId, at, body, 1, 1}).ok());
    }

    // Each segment lasts one second: a start of 4 gives 4 to 5.
    void addSegment(const QString &videoId, const QString &id, double start, const QString &text)
    {
        ASSERT_TRUE(db->insertTranscriptSegments({TranscriptSegment{id, videoId, start, start + 1, text, 1}}).ok());
    }

    void addBriefAndChat(const QString &videoId)
    {
        Brief brief;
        brief.id = videoId + QStringLiteral("-brief");
        brief.videoId = videoId;
        brief.overview = QStringLiteral("Overview");
        brief.providerUsed = QStringLiteral("test");
        ASSERT_TRUE(db->saveBrief(brief).ok());
        ASSERT_TRUE(db->insertChatMessage(ChatMessage{videoId + "-chat", videoId, "user", "Why?", 5}).ok());
    }

    void raw(std::string_view sql, const SqlArguments &values = {})
    {
        auto done = db->dbQueue().write([&](Connection &c) { return c.execute(sql, values); });
        ASSERT_TRUE(done.ok()) << qPrintable(done.error().message);
    }

    // A failed query or a missing value gives -1, which no real count can be, so it is not
    // mistaken for 0.
    std::int64_t count(std::string_view sql, const SqlArguments &values = {})
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchInt(sql, values); });
        EXPECT_TRUE(found.ok());
        return found.ok() ? found->value_or(-1) : -1;
    }

    // Declared ahead of the service and the model, which are built on it, so it is destroyed after
    // them.
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<HeldRecognizerFactory> factory;
    std::unique_ptr<TranscriptionService> transcription;
    // Owned by the model, like the clock below; both pointers dangle once that model is destroyed.
    FakeLocalPlayback *player = nullptr;
    FakeClock *clock = nullptr;
    HeldDurations durations;
    std::vector<IndexCall> indexCalls;
    std::unique_ptr<PlayerViewModel> model;
    // The capture service the next makeModel() hands its model; none by default.
    std::unique_ptr<FrameCaptureService> nextCaptureService;
};

// The id the library gives a local file: its file URL, fully encoded.
inline QString idOf(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

} // namespace quillora::test
