#include "playerfixture.h"
#include "support/waitceiling.h"

#include <QAbstractListModel>
#include <QTest>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::PlayerTest;

TEST_F(PlayerTest, NewModelStartsWithNothingOpenAndTheDefaultSettings)
{
    EXPECT_EQ(model->currentTime(), 0);
    EXPECT_EQ(model->duration(), 0);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_FALSE(model->currentVideo());
    EXPECT_TRUE(model->notes().empty());
    EXPECT_EQ(model->playbackRate(), 1.0f);
    EXPECT_EQ(model->volume(), 1.0f);
    EXPECT_FALSE(model->isMuted());
    EXPECT_TRUE(model->videoSource().isNone());
    EXPECT_TRUE(model->capturedFrames().empty());
    EXPECT_FALSE(model->isCapturing());
    EXPECT_TRUE(model->transcript().empty());
    EXPECT_FALSE(model->showCaptions());
    EXPECT_FALSE(model->currentPlaylist());
    EXPECT_TRUE(model->playlistVideos().empty());
    EXPECT_EQ(model->transcriptionStatus(), QString());
    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_FALSE(model->youtubeAutoFetchFailed());
    EXPECT_FALSE(model->missingBookmarkVideoTitle());
    EXPECT_TRUE(model->chatMessages().empty());
    EXPECT_FALSE(model->player().hasSource());
    EXPECT_EQ(model->youtubeCoordinator(), nullptr);
    EXPECT_FALSE(model->isGeneratingTimeline());
    EXPECT_FALSE(model->savedBrief());
    EXPECT_EQ(clock->runningTimers(), 0);
}

TEST_F(PlayerTest, PlayerTicksChangeNothingWithoutALocalItem)
{
    // GIVEN a player that reports a time although no item is open
    player->position = 42;
    player->playing = true;
    player->report();
    clock->advance(1s);
    EXPECT_EQ(model->currentTime(), 0);
    EXPECT_FALSE(model->isPlaying());

    // WHEN a web video is open and the local player still ticks
    model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"));
    player->position = 42;
    player->playing = true;
    player->report();
    clock->advance(1s);

    // THEN the web video's time stays the page's business
    EXPECT_EQ(model->currentTime(), 0);
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(PlayerTest, WhileALocalItemPlaysTheTimeIsReadEveryQuarterSecond)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile("talk.mp4")));
    player->report();
    EXPECT_TRUE(model->isPlaying());

    player->position = 0.2;
    clock->advance(249ms);
    EXPECT_EQ(model->currentTime(), 0);
    clock->advance(1ms);
    EXPECT_EQ(model->currentTime(), 0.2);

    // Paused: one reading at the change, then no more ticks.
    player->playing = false;
    player->position = 0.4;
    player->report();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->currentTime(), 0.4);
    player->position = 9;
    clock->advance(1s);
    EXPECT_EQ(model->currentTime(), 0.4);
}

TEST_F(PlayerTest, ThePreviousItemsTimeDoesNotCarryOverToAFileThatDoesNotPlay)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile("first.mp4")));
    player->report();
    player->position = 80;
    clock->advance(250ms);
    ASSERT_EQ(model->currentTime(), 80);
    player->playing = false;
    player->report();

    // The fake, like the real player, starts a new item at 0; this one never plays,
    // so no state change follows the open.
    model->openLocalFile(QUrl::fromLocalFile(makeFile("broken.mp4")));
    player->playing = false;
    clock->advance(5s);

    EXPECT_EQ(model->currentTime(), 0);
    EXPECT_EQ(storedVideo(QUrl::fromLocalFile(home.path() + "/media/broken.mp4").toString(QUrl::FullyEncoded))
                  .lastPositionSeconds,
              0);
}

TEST_F(PlayerTest, TranscriptionStateReachesTheMirrorsOneTurnLaterForTheVideoItIsFor)
{
    test::PlayerTest::drainEvents();
    model->openLocalFile(QUrl::fromLocalFile(makeFile("lecture.mp4")));

    // WHEN the open video's transcription starts loading the model
    model->transcribe();
    ASSERT_TRUE(transcription->isLoadingModel());
    EXPECT_TRUE(model->isTranscriptionBusy()) << "the page's own run shows at once";
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("Loading transcription model..."));

    // THEN the service's words reach the page only once the event loop has turned
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->isTranscriptionBusy());
    EXPECT_EQ(model->transcriptionStatus(), transcription->statusMessage());

    // The load ends (failing here), and the run with it, naming the cause.
    factory->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isTranscriptionBusy(); }, test::waitCeiling()));
    test::PlayerTest::drainEvents();
    EXPECT_TRUE(transcription->statusMessage().startsWith(QStringLiteral("Model failed: ")));
    EXPECT_EQ(model->transcriptionStatus(), QStringLiteral("Transcription failed — ") + transcription->statusMessage());
}

// A model load the settings window started belongs to no video: no page shows it.
TEST_F(PlayerTest, AModelLoadForNoVideoLeavesTheOpenVideosTranscriptAlone)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile("lecture.mp4")));
    test::PlayerTest::drainEvents();

    auto loading = transcription->loadModel(QStringLiteral("small"));
    ASSERT_TRUE(transcription->isLoadingModel());
    test::PlayerTest::drainEvents();

    EXPECT_FALSE(model->isTranscriptionBusy());
    EXPECT_EQ(model->transcriptionStatus(), QString());
}

TEST_F(PlayerTest, ListsReachQmlWithTheRecordFieldsAsRoles)
{
    const QString path = makeFile("roles.mp4");
    const QString id = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(db->insertVideo(Video{id, path, "roles.mp4", 0, 0, 1, 1, std::nullopt}).ok());
    addNote(id, "n1", 12.5, "First idea");
    model->openLocalFile(QUrl::fromLocalFile(path));

    auto *notes = model->property("notes").value<QAbstractListModel *>();
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->rowCount(), 1);
    const QHash<int, QByteArray> roles = notes->roleNames();
    const auto role = [&](const QByteArray &name) { return roles.key(name, -1); };
    EXPECT_EQ(notes->data(notes->index(0), role("body")).toString(), QStringLiteral("First idea"));
    EXPECT_EQ(notes->data(notes->index(0), role("timestampSeconds")).toDouble(), 12.5);
    EXPECT_EQ(notes->data(notes->index(0), role("videoId")).toString(), id);

    const QVariantMap video = model->property("currentVideo").toMap();
    EXPECT_EQ(video.value("title").toString(), QStringLiteral("roles.mp4"));
    EXPECT_EQ(video.value("bookmark").toByteArray(), QFile::encodeName(path));
    EXPECT_FALSE(model->property("savedBrief").isValid());
}

} // namespace
} // namespace quillora
