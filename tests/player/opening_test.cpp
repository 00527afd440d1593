#include "player/videoidentity.h"
#include "playerfixture.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::PlayerTest;

using test::idOf;

TEST_F(PlayerTest, OpeningTheSameFileTwiceKeepsOneRecordWithAFreshOpenTime)
{
    const QString path = makeFile("lecture one.mp4");
    model->openLocalFile(QUrl::fromLocalFile(path));
    player->position = 30;
    // Setting the player's position is not enough: the model learns of it through the report.
    player->report();
    ASSERT_EQ(model->currentTime(), 30);

    // The 600 s between the two opens tell the times apart: the open time moves to now, while the
    // creation time stays 600 s back.
    clock->wallSeconds += 600;
    model->openLocalFile(QUrl::fromLocalFile(path));

    EXPECT_EQ(count("SELECT count(*) FROM videos"), 1);
    const Video stored = storedVideo(idOf(path));
    EXPECT_EQ(stored.openedAt, clock->nowSeconds());
    EXPECT_EQ(stored.createdAt, clock->nowSeconds() - 600);
    EXPECT_EQ(stored.bookmark, QFile::encodeName(path));
    EXPECT_EQ(stored.filePath, path);
    EXPECT_EQ(stored.title, QStringLiteral("lecture one.mp4"));
    // The page starts at the beginning and plays.
    EXPECT_EQ(model->currentTime(), 0);
    // No closeVideo() came between the opens, and the 30 s reached are not carried over, so the
    // player is not asked to seek.
    EXPECT_TRUE(player->seeks.empty());
    EXPECT_EQ(player->playCalls, 2);
    EXPECT_TRUE(model->videoSource().isLocal());
    EXPECT_EQ(model->videoSource().url(), QUrl::fromLocalFile(path));
}

TEST_F(PlayerTest, ALibraryRecordResumesAtItsStoredPosition)
{
    struct Case {
        const char *name;
        double stored;
        std::vector<double> seeks;
    };
    // A stored position of 0 means no seek at all, not a seek to 0.
    const Case cases[] = {{"resumes", 95.5, {95.5}}, {"starts at the beginning", 0, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(QString::fromUtf8(c.name) + ".mp4");
        // Both times in the record are 1, so finding the clock's time in openedAt afterwards shows
        // that opening wrote it.
        const Video video{idOf(path), path, "Talk", 600, c.stored, 1, 1, QFile::encodeName(path)};
        ASSERT_TRUE(db->insertVideo(video).ok());
        // One player serves both rounds, so the seeks of the previous round have to go first.
        player->seeks.clear();

        model->openVideo(video);

        EXPECT_EQ(player->seeks, c.seeks);
        EXPECT_EQ(model->currentTime(), c.stored);
        EXPECT_EQ(player->source, QUrl::fromLocalFile(path));
        EXPECT_EQ(storedVideo(video.id).openedAt, clock->nowSeconds());
        EXPECT_FALSE(model->missingBookmarkVideoTitle());
    }
}

TEST_F(PlayerTest, AVideoServiceRecordOpensInTheWebPlayerWithItsOwnTitle)
{
    // A local file is open first, so that the switch has a player source and a coordinator to let
    // go of, which is checked below.
    model->openLocalFile(QUrl::fromLocalFile(makeFile("before.mp4")));
    test::FakeCoordinator coordinator;
    model->setYoutubeCoordinator(&coordinator);
    // The id and the file path both hold the prefixed form, while the opened source reports the
    // bare id. The stored position of 40 makes the 0 expected below a real difference.
    const Video record{"youtube:abcdefghijk", "youtube:abcdefghijk", "Stored title", 321, 40, 1, 1, std::nullopt};
    ASSERT_TRUE(db->insertVideo(record).ok());

    model->openVideo(record);

    EXPECT_TRUE(model->videoSource().isYouTube());
    EXPECT_EQ(model->videoSource().videoId(), QStringLiteral("abcdefghijk"));
    ASSERT_TRUE(model->currentVideo());
    EXPECT_EQ(model->currentVideo()->title, QStringLiteral("Stored title"));
    // The web player keeps no stored position.
    EXPECT_EQ(model->currentVideo()->lastPositionSeconds, 0);
    EXPECT_EQ(model->currentTime(), 0);
    EXPECT_FALSE(player->hasSource());
    EXPECT_EQ(model->youtubeCoordinator(), nullptr);
    // The record was already stored under this id, so opening it must not add another row.
    EXPECT_EQ(count("SELECT count(*) FROM videos WHERE id = 'youtube:abcdefghijk'"), 1);
}

TEST_F(PlayerTest, AVideoServiceIdWithoutATitleIsNamedAfterTheId)
{
    model->openYouTubeVideo(QStringLiteral("dQw4w9WgXcQ"));
    EXPECT_EQ(storedVideo("youtube:dQw4w9WgXcQ").title, QStringLiteral("YouTube: dQw4w9WgXcQ"));
    EXPECT_EQ(storedVideo("youtube:dQw4w9WgXcQ").filePath, QStringLiteral("youtube:dQw4w9WgXcQ"));
}

TEST_F(PlayerTest, ARecordWhoseFileIsGoneStillShowsItsNotesAndTranscript)
{
    // No file is made at this path, and the bookmark below encodes the same path, so neither of
    // them leads to a file.
    const QString path = home.path() + QStringLiteral("/media/moved away.mp4");
    const Video video{idOf(path), path, "Moved lecture", 600, 0, 1, 1, QFile::encodeName(path)};
    ASSERT_TRUE(db->insertVideo(video).ok());
    addNote(video.id, "n1", 4, "Still here");
    addSegment(video.id, "s1", 0, "Hello there");

    model->openVideo(video);

    EXPECT_EQ(model->missingBookmarkVideoTitle(), QStringLiteral("Moved lecture"));
    // The title is checked through the getter and through the Qt property, as the page uses the
    // latter.
    EXPECT_EQ(model->property("missingBookmarkVideoTitle").toString(), QStringLiteral("Moved lecture"));
    ASSERT_TRUE(model->currentVideo());
    EXPECT_EQ(model->currentVideo()->id, video.id);
    ASSERT_EQ(model->notes().size(), 1u);
    ASSERT_EQ(model->transcript().size(), 1u);
    EXPECT_EQ(player->source, QUrl::fromLocalFile(path));

    // The page clears it when its alert closes.
    model->setProperty("missingBookmarkVideoTitle", QString());
    EXPECT_FALSE(model->missingBookmarkVideoTitle());
}

TEST_F(PlayerTest, ABookmarkLeadsToTheFileWhenTheStoredPathNoLongerDoes)
{
    const QString path = makeFile("kept.mp4");
    // The id and the bookmark come from the real file and just the stored path is dead, so the
    // bookmark is the one way to find it.
    const Video video{idOf(path), "/gone/kept.mp4", "Kept", 60, 0, 1, 1, QFile::encodeName(path)};
    ASSERT_TRUE(db->insertVideo(video).ok());

    model->openVideo(video);

    EXPECT_EQ(player->source, QUrl::fromLocalFile(path));
    EXPECT_FALSE(model->missingBookmarkVideoTitle());
}

TEST_F(PlayerTest, AKnownFileOpenedByPathResumesAtItsStoredPosition)
{
    const QString path = makeFile("resumed.mp4");
    model->openLocalFile(QUrl::fromLocalFile(path));
    model->closeVideo();
    // This has to come after closeVideo(), which stores the current position itself and would
    // overwrite the 89.
    ASSERT_TRUE(db->updateLastPosition(89, idOf(path)).ok());
    player->seeks.clear();

    model->openLocalFile(QUrl::fromLocalFile(path));

    EXPECT_EQ(player->seeks, std::vector<double>{89});
    EXPECT_EQ(model->currentVideo()->lastPositionSeconds, 89);
}

// A library video whose file went away, with a note, a capture and a stored position.
class RelinkTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        const QString gone = home.path() + QStringLiteral("/media/old place/lecture.mp4");
        // The path and the bookmark both name a file that was never made, so opening the record
        // has to end with the missing title set.
        video = Video{idOf(gone), gone, "Lecture", 600, 42, 1, 1, QFile::encodeName(gone)};
        ASSERT_TRUE(db->insertVideo(video).ok());
        addNote(video.id, "n1", 4, "Still here");
        ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{"f1", video.id, 5, "/captures/f1.png", {}, {}, 1}).ok());
        model->openVideo(video);
        // The tests below rest on this state, so set-up stops here if the file was found after
        // all.
        ASSERT_TRUE(model->missingBookmarkVideoTitle());
        // Clears what the open asked for, so that any seek seen later comes from the relink.
        player->seeks.clear();
    }

    Video video;
};

TEST_F(RelinkTest, ThePickedFileBecomesTheVideosFileAndEverythingStaysAttached)
{
    const QString moved = makeFile("new place/lecture.mp4");

    const VideoRelink relink = model->relinkCurrentVideo(QUrl::fromLocalFile(moved));

    ASSERT_EQ(relink.outcome, VideoRelink::Outcome::Relinked);
    EXPECT_EQ(count("SELECT count(*) FROM videos"), 1) << "no second entry";
    // The row is looked up by the old id on purpose: relinking changes the path and the bookmark,
    // while the id, once made from the old path, stays, and with it the link to notes and
    // captures.
    const Video stored = storedVideo(video.id);
    EXPECT_EQ(stored.filePath, moved);
    EXPECT_EQ(stored.bookmark, QFile::encodeName(moved));
    EXPECT_EQ(stored.title, QStringLiteral("Lecture"));
    EXPECT_EQ(count("SELECT count(*) FROM notes WHERE videoId = ?", {video.id}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM captured_frames WHERE videoId = ?", {video.id}), 1);
    EXPECT_EQ(model->currentVideo()->id, video.id);
    EXPECT_EQ(model->notes().size(), 1u);
    EXPECT_FALSE(model->missingBookmarkVideoTitle());
    EXPECT_EQ(player->source, QUrl::fromLocalFile(moved));
    // The position stored in SetUp survives the relink, and playback resumes there in the new
    // file.
    EXPECT_EQ(player->seeks, std::vector<double>{42});

    // Opened again by its new path, by any road, it is the same video.
    model->closeVideo();
    // The video's id was made from the old path, so opening the new path has to lead to the
    // existing row instead of creating a second one.
    model->openLocalFile(QUrl::fromLocalFile(moved));
    EXPECT_EQ(model->currentVideo()->id, video.id);
    EXPECT_EQ(model->notes().size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM videos"), 1);
}

TEST_F(RelinkTest, AFileThatIsAlreadyAnotherLibraryVideoChangesNothing)
{
    const QString other = makeFile("other.mp4");
    // The picked file exists and already has a row of its own, which is what makes this relink
    // impossible.
    ASSERT_TRUE(db->insertVideo(Video{idOf(other), other, "Other talk", 60, 0, 1, 1, QFile::encodeName(other)}).ok());

    const VideoRelink relink = model->relinkCurrentVideo(QUrl::fromLocalFile(other));

    ASSERT_EQ(relink.outcome, VideoRelink::Outcome::AlreadyInLibrary);
    // The refusal hands back the video that owns the file, so a caller can name it.
    ASSERT_TRUE(relink.video);
    EXPECT_EQ(relink.video->title, QStringLiteral("Other talk"));
    EXPECT_EQ(storedVideo(video.id).filePath, video.filePath);
    EXPECT_EQ(model->currentVideo()->id, video.id);
    // The video still counts as missing its file after the refusal, so another file can be picked.
    EXPECT_TRUE(model->missingBookmarkVideoTitle());
    EXPECT_TRUE(player->seeks.empty());
}

TEST_F(PlayerTest, AVideoWithoutBriefOrChatClearsThePreviousOnesByEachOpen)
{
    const QString briefed = makeFile("briefed.mp4");
    const Video briefedVideo{idOf(briefed), briefed, "Briefed", 60, 0, 1, 1, QFile::encodeName(briefed)};
    ASSERT_TRUE(db->insertVideo(briefedVideo).ok());
    addBriefAndChat(briefedVideo.id);

    const QString plain = makeFile("plain.mp4");
    const Video plainVideo{idOf(plain), plain, "Plain", 60, 0, 1, 1, QFile::encodeName(plain)};
    ASSERT_TRUE(db->insertVideo(plainVideo).ok());

    // Three ways to open a video that has neither a brief nor a chat. The lambdas run later,
    // inside the loop.
    const std::pair<const char *, std::function<void()>> opens[] = {
        {"openLocalFile", [&] { model->openLocalFile(QUrl::fromLocalFile(plain)); }},
        {"openVideo", [&] { model->openVideo(plainVideo); }},
        {"openYouTubeVideo", [&] { model->openYouTubeVideo(QStringLiteral("zzzzzzzzzzz")); }},
    };
    for (const auto &[name, open] : opens) {
        SCOPED_TRACE(name);
        // The video with a brief is opened again in each round, because the round before has
        // cleared its brief and chat. The two assertions that follow make sure there is something
        // to clear; without them the final checks could pass for nothing.
        model->openVideo(briefedVideo);
        ASSERT_TRUE(model->savedBrief());
        ASSERT_EQ(model->chatMessages().size(), 1u);

        open();

        EXPECT_FALSE(model->savedBrief());
        EXPECT_TRUE(model->chatMessages().empty());
    }
}

TEST_F(PlayerTest, ADurationThatArrivesAfterAnotherItemOpenedIsDropped)
{
    const QString first = makeFile("first.mp4");
    const QString second = makeFile("second.mp4");
    model->openLocalFile(QUrl::fromLocalFile(first));
    model->openLocalFile(QUrl::fromLocalFile(second));
    // Each open started its own read, and the indexes 0 and 1 below rely on both being there.
    ASSERT_EQ(durations.reads.size(), 2u);

    // This is the read of the first file, which ends when the second is already open. Its 111 must
    // reach neither the page nor the first file's row.
    durations.finish(0, 111);
    // The result arrives through the event queue, so nothing can be checked before the events are
    // processed.
    test::PlayerTest::drainEvents();
    EXPECT_EQ(model->duration(), 0);
    EXPECT_EQ(storedVideo(idOf(first)).durationSeconds, 0);

    durations.finish(1, 222);
    test::PlayerTest::drainEvents();
    EXPECT_EQ(model->duration(), 222);
    EXPECT_EQ(model->currentVideo()->durationSeconds, 222);
    EXPECT_EQ(storedVideo(idOf(second)).durationSeconds, 222);
}

TEST_F(PlayerTest, ALibraryRecordGetsItsLengthStoredAndAnUnknownLengthShowsAsZero)
{
    const QString path = makeFile("library.mp4");
    const Video video{idOf(path), path, "Library", 0, 0, 1, 1, QFile::encodeName(path)};
    ASSERT_TRUE(db->insertVideo(video).ok());
    model->openVideo(video);
    durations.finish(0, 48.5);
    test::PlayerTest::drainEvents();
    EXPECT_EQ(storedVideo(video.id).durationSeconds, 48.5);

    // Opening the same record again starts a second read, number 1.
    model->openVideo(video);
    // A length that is not a number stands for unknown. It shows as 0 and also replaces the 48.5
    // stored a moment ago.
    durations.finish(1, std::nan(""));
    test::PlayerTest::drainEvents();
    EXPECT_EQ(model->duration(), 0);
    EXPECT_EQ(storedVideo(video.id).durationSeconds, 0);
}

TEST_F(PlayerTest, ClosingStoresThePositionAndResetsThePageInOrder)
{
    const QString path = makeFile("closing.mp4");
    const QString id = idOf(path);
    // The row is inserted before the open, so that notes, transcript, brief, chat and playlist can
    // be attached to it and are there when the page loads.
    ASSERT_TRUE(db->insertVideo(Video{id, path, "Closing", 0, 0, 1, 1, std::nullopt}).ok());
    addNote(id, "n1", 1, "Note");
    addSegment(id, "s1", 0, "Words");
    addBriefAndChat(id);
    Playlist playlist{"p1", "Course", std::nullopt, std::nullopt, 0, 1};
    ASSERT_TRUE(db->savePlaylist(playlist).ok());
    ASSERT_TRUE(db->addVideoToPlaylist("p1", id).ok());
    model->openLocalFile(QUrl::fromLocalFile(path));
    model->setCurrentTime(61.25);
    model->setDuration(300);
    model->setIsPlaying(true);
    // The file does exist, so the title is set by hand to give closing something to clear.
    model->setProperty("missingBookmarkVideoTitle", QStringLiteral("Closing"));

    QStringList changes;
    using Signal = void (PlayerViewModel::*)();
    // One label for each signal; the pointer type fits signals without parameters, so they can be
    // connected in one loop.
    const std::pair<const char *, Signal> announcements[] = {
        {"videoSource", &PlayerViewModel::videoSourceChanged},
        {"currentVideo", &PlayerViewModel::currentVideoChanged},
        {"currentTime", &PlayerViewModel::currentTimeChanged},
        {"duration", &PlayerViewModel::durationChanged},
        {"isPlaying", &PlayerViewModel::isPlayingChanged},
        {"notes", &PlayerViewModel::notesChanged},
        {"capturedFrames", &PlayerViewModel::capturedFramesChanged},
        {"transcript", &PlayerViewModel::transcriptChanged},
        {"savedBrief", &PlayerViewModel::savedBriefChanged},
        {"chatMessages", &PlayerViewModel::chatMessagesChanged},
        {"currentPlaylist", &PlayerViewModel::currentPlaylistChanged},
        {"playlistVideos", &PlayerViewModel::playlistVideosChanged},
        {"missingBookmarkVideoTitle", &PlayerViewModel::missingBookmarkVideoTitleChanged},
    };
    for (const auto &[name, signal] : announcements) {
        const QString label = QString::fromUtf8(name);
        // The label is copied into the lambda because it ends with its loop round, while `changes`
        // outlives the close and is taken by reference. Connecting this late keeps the signals of
        // the set-up out of the list.
        QObject::connect(model.get(), signal, model.get(), [&changes, label] { changes.append(label); });
    }
    // Compared as a difference, so the test does not depend on how many other timers run: closing
    // has to stop exactly one.
    const int timersBefore = clock->runningTimers();

    model->closeVideo();

    // The position has to be saved before currentTime is reset, or the row would get 0 instead of
    // 61.25.
    EXPECT_EQ(storedVideo(id).lastPositionSeconds, 61.25);
    // capturedFrames announces its (empty) reset too; the order is the page's.
    EXPECT_EQ(changes, QStringList({"videoSource", "currentVideo", "currentTime", "duration", "isPlaying", "notes",
                                    "capturedFrames", "transcript", "savedBrief", "chatMessages", "currentPlaylist",
                                    "playlistVideos", "missingBookmarkVideoTitle"}));
    EXPECT_FALSE(player->hasSource());
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(clock->runningTimers(), timersBefore - 1);
}

TEST_F(PlayerTest, ClosingWithNothingOpenWritesNothing)
{
    const QString path = makeFile("closed.mp4");
    model->openLocalFile(QUrl::fromLocalFile(path));
    model->setCurrentTime(12);
    model->closeVideo();
    ASSERT_EQ(storedVideo(idOf(path)).lastPositionSeconds, 12);

    // The model takes a position even with nothing open, so the second close has a wrong value at
    // hand that it must not write to the last video.
    model->setCurrentTime(99);
    model->closeVideo();
    // Gives a timer that outlived the close 20 s in which to write the 99 by mistake.
    clock->advance(20s);

    EXPECT_EQ(storedVideo(idOf(path)).lastPositionSeconds, 12);
    EXPECT_FALSE(model->currentVideo());
    EXPECT_TRUE(model->videoSource().isNone());
    // Closing with nothing open still resets the page, so the 99 is gone as well.
    EXPECT_EQ(model->currentTime(), 0);
}

} // namespace
} // namespace quillora
