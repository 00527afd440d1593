/*
 * Checks what the player model gathers when a stored video is opened: cleaned transcript texts,
 * the playlist it is shown in, and a delayed call to the indexer. Rows are planted straight in the
 * database, so the model sees them on openVideo or, for later notes, on loadNotes. A trigger
 * records transcript writes, and a clock moved by hand makes the indexing delay exact.
 */
#include "playerfixture.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;

// An open library video with its stored material planted around it.
class MaterialTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        // Has to come first, since the database used below must already be there.
        PlayerTest::SetUp();
        path = makeFile("material.mp4");
        // The id is the file's fully encoded URL; segments, notes and playlist entries refer to
        // the video by it.
        video = Video{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), path, "Material", 60, 0, 1, 1,
                      QFile::encodeName(path)};
        ASSERT_TRUE(db->insertVideo(video).ok());
        // Every later UPDATE of a segment's text leaves a row here.
        raw("CREATE TABLE segment_writes (id TEXT)");
        // SQLite fires this for each row whose text column an UPDATE sets, even to the same value.
        // Inserts do not fire it, so planting segments leaves the count at zero.
        raw("CREATE TRIGGER count_segment_writes AFTER UPDATE OF text ON transcript_segments "
            "BEGIN INSERT INTO segment_writes VALUES (new.id); END");
    }

    std::vector<QString> transcriptTexts() const
    {
        std::vector<QString> texts;
        for (const TranscriptSegment &segment : model->transcript())
            texts.push_back(segment.text);
        return texts;
    }

    QString path;
    Video video;
};

TEST_F(MaterialTest, AVideoWithNothingStoredShowsEmptyMaterial)
{
    model->openVideo(video);
    EXPECT_TRUE(model->notes().empty());
    EXPECT_TRUE(model->capturedFrames().empty());
    EXPECT_TRUE(model->transcript().empty());
    EXPECT_FALSE(model->savedBrief());
    EXPECT_TRUE(model->chatMessages().empty());
    EXPECT_FALSE(model->currentPlaylist());
    EXPECT_TRUE(model->playlistVideos().empty());
}

TEST_F(MaterialTest, MarkerTextsAreCleanedInTheStoreAndMarkerOnlySegmentsLeftOut)
{
    // In s1 the markers go and three spaces become one, giving "Hello world". Nothing is left of
    // s2, so it is stored as empty text and not shown.
    addSegment(video.id, "s1", 0, "<|en|><|0.00|>Hello   world<|2.00|>");
    addSegment(video.id, "s2", 2, "<|endoftext|><|3.00|>");
    addSegment(video.id, "s3", 4, "Already clean");

    model->openVideo(video);

    EXPECT_EQ(transcriptTexts(), (std::vector<QString>{"Hello world", "Already clean"}));
    // One write-back covers every segment, the clean one included; the empty row stays.
    EXPECT_EQ(count("SELECT count(*) FROM segment_writes"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM transcript_segments WHERE id = 's2' AND text = ''"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM transcript_segments WHERE id = 's1' AND text = 'Hello world'"), 1);
}

TEST_F(MaterialTest, CleanTextsCauseNoWrite)
{
    addSegment(video.id, "s1", 0, "First words");
    addSegment(video.id, "s2", 3, "Second words");

    model->openVideo(video);

    EXPECT_EQ(transcriptTexts(), (std::vector<QString>{"First words", "Second words"}));
    EXPECT_EQ(count("SELECT count(*) FROM segment_writes"), 0);
}

TEST_F(MaterialTest, ThePlaylistContextIsTheFirstPlaylistInSortOrderThatHoldsTheVideo)
{
    const Video other{"other", "/media/other.mp4", "Other", 0, 0, 1, 1, std::nullopt};
    const Video broken{"broken", "/media/broken.mp4", "Broken", 0, 0, 1, 1, std::nullopt};
    ASSERT_TRUE(db->insertVideo(other).ok());
    ASSERT_TRUE(db->insertVideo(broken).ok());
    // Sort order, not creation order, decides: "late" sorts after "early".
    ASSERT_TRUE(db->savePlaylist(Playlist{"late", "Late", std::nullopt, std::nullopt, 5, 1}).ok());
    ASSERT_TRUE(db->savePlaylist(Playlist{"early", "Early", std::nullopt, std::nullopt, 2, 2}).ok());
    // Sorted before both, holding the video, but its videos cannot be read.
    ASSERT_TRUE(db->savePlaylist(Playlist{"unreadable", "Unreadable", std::nullopt, std::nullopt, 0, 3}).ok());
    // By sort order the candidates are unreadable (0), early (2) and late (5). The first is passed
    // over because its videos fail to load, so early is chosen.
    for (const auto &[playlist, videoId] : std::vector<std::pair<QString, QString>>{
             {"late", video.id}, {"early", "other"}, {"early", video.id}, {"unreadable", video.id},
             {"unreadable", "broken"}})
        ASSERT_TRUE(db->addVideoToPlaylist(playlist, videoId).ok());
    // SQLite keeps text that is no number even in a numeric column, so the row exists but cannot
    // be read as a video.
    raw("UPDATE videos SET durationSeconds = 'not a number' WHERE id = 'broken'");

    model->openVideo(video);

    ASSERT_TRUE(model->currentPlaylist());
    EXPECT_EQ(model->currentPlaylist()->id, QStringLiteral("early"));
    ASSERT_EQ(model->playlistVideos().size(), 2u);
    EXPECT_EQ(model->playlistVideos()[0].id, QStringLiteral("other"));
    EXPECT_EQ(model->playlistVideos()[1].id, video.id);
}

TEST_F(MaterialTest, OpeningAndABurstOfNoteChangesIndexOnceWithTheLastState)
{
    model->openVideo(video);
    // Each loadNotes restarts the two-second wait. The open would have indexed at 2 s, but the
    // reloads at 1, 2 and 3 s push the call to 5 s.
    clock->advance(1s);
    addNote(video.id, "n1", 1, "One");
    model->loadNotes();
    clock->advance(1s);
    addNote(video.id, "n2", 2, "Two");
    model->loadNotes();
    clock->advance(1s);
    addNote(video.id, "n3", 3, "Three");
    model->loadNotes();

    // Brings the clock to 4.999 s, one millisecond short of the call.
    clock->advance(1999ms);
    EXPECT_TRUE(indexCalls.empty());
    clock->advance(1ms);
    ASSERT_EQ(indexCalls.size(), 1u);
    EXPECT_EQ(indexCalls[0].video.id, video.id);
    ASSERT_EQ(indexCalls[0].notes.size(), 3u);
    EXPECT_EQ(indexCalls[0].notes[2].body, QStringLiteral("Three"));

    // No second call follows: the timer does not repeat, and the waits it replaced are gone.
    clock->advance(10s);
    EXPECT_EQ(indexCalls.size(), 1u);
}

TEST_F(MaterialTest, AnOpenAloneIndexesTheVideoTwoSecondsLater)
{
    addNote(video.id, "n1", 1, "Stored");
    model->openVideo(video);
    clock->advance(1999ms);
    EXPECT_TRUE(indexCalls.empty());
    clock->advance(1ms);
    ASSERT_EQ(indexCalls.size(), 1u);
    EXPECT_EQ(indexCalls[0].notes.size(), 1u);
}

} // namespace
} // namespace quillora
