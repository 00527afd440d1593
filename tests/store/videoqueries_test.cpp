/*
 * Checks how the store keeps videos and the rows that hang on them: notes, transcript segments,
 * captured frames, formula corrections and chat messages. Tests plant rows through the database's
 * methods, read them back, and compare ids in order, since sorting is part of what the fetches
 * promise. A second video often serves as a control that a query or delete stays within one video.
 * Raw SQL steps in where a test needs a row count, a deletion or a malformed row that the record
 * methods do not give.
 */
#include "store/recordstamps.h"
#include "storefixture.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace quillora {
namespace {

class VideoQueriesTest : public test::StoreTest {
protected:
    // Both stamps are fixed at 100, far below the current time, so a test can tell whether an edit
    // restamped a field.
    static Note note(const QString &id, const QString &videoId, double at, const QString &body = "n")
    {
        return Note{id, videoId, at, body, 100, 100};
    }
    // Every segment lasts two seconds and takes its text from its id: s1 starting at 2 ends at 4
    // and reads "text s1".
    static TranscriptSegment segment(const QString &id, const QString &videoId, double start)
    {
        return TranscriptSegment{id, videoId, start, start + 2, "text " + id, 100};
    }
    // Keeps the order of the records, so comparing the result also checks how the query sorts.
    static std::vector<QString> ids(const auto &records)
    {
        std::vector<QString> out;
        for (const auto &record : records)
            out.push_back(record.id);
        return out;
    }
};

TEST_F(VideoQueriesTest, InsertingAnExistingVideoFailsAndLeavesTheRowUntouched)
{
    addVideo("v1", 100);
    // Same id but a different title and opening time, so an insert that replaced or merged the row
    // would show in the values read back.
    Video again = video("v1", 999);
    again.title = "Other";
    auto inserted = db->insertVideo(again);
    ASSERT_FALSE(inserted.ok());
    EXPECT_EQ(inserted.error().kind, StoreError::Kind::Sqlite);
    auto stored = db->fetchVideo("v1");
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_EQ((*stored)->title, "v1.mp4");
    EXPECT_EQ((*stored)->openedAt, 100);

    // A missing video is a successful fetch holding no value, which callers must tell apart from
    // an error.
    auto unknown = db->fetchVideo("nope");
    ASSERT_TRUE(unknown.ok());
    EXPECT_FALSE(unknown->has_value());
}

TEST_F(VideoQueriesTest, AllVideosComeMostRecentlyOpenedFirst)
{
    // The insertion order matches neither ascending nor descending opening time, so only real
    // sorting gives the expected list.
    addVideo("old", 10);
    addVideo("newest", 30);
    addVideo("middle", 20);
    auto all = db->fetchAllVideos();
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(ids(*all), (std::vector<QString>{"newest", "middle", "old"}));
    // 40 passes the 30 of "newest", which moves "old" from last place to first.
    ASSERT_TRUE(db->updateOpenedAt(40, "old").ok());
    EXPECT_EQ(ids(*db->fetchAllVideos()).front(), "old");
}

TEST_F(VideoQueriesTest, SingleColumnUpdatesChangeOnlyTheirColumn)
{
    addVideo("v1");
    // A bystander: an update that forgot to filter by id would change this row too.
    addVideo("v2");
    ASSERT_TRUE(db->updateLastPosition(42.5, "v1").ok());
    ASSERT_TRUE(db->updateDuration(3600.25, "v1").ok());
    ASSERT_TRUE(db->updateOpenedAt(555, "v1").ok());
    ASSERT_TRUE(db->updateBookmark(QByteArray("/media/v1.mp4"), "v1").ok());
    auto v1 = *db->fetchVideo("v1");
    EXPECT_EQ(v1->lastPositionSeconds, 42.5);
    EXPECT_EQ(v1->durationSeconds, 3600.25);
    EXPECT_EQ(v1->openedAt, 555);
    EXPECT_EQ(v1->bookmark, QByteArray("/media/v1.mp4"));
    EXPECT_EQ(v1->createdAt, 100);
    EXPECT_EQ(v1->title, "v1.mp4");
    auto v2 = *db->fetchVideo("v2");
    EXPECT_EQ(v2->lastPositionSeconds, 0);
    EXPECT_EQ(v2->durationSeconds, 60);
    EXPECT_FALSE(v2->bookmark.has_value());

    // An unknown id changes nothing and is no error.
    EXPECT_TRUE(db->updateLastPosition(1, "missing").ok());
    EXPECT_TRUE(db->updateOpenedAt(1, "missing").ok());
    EXPECT_TRUE(db->updateDuration(1, "missing").ok());
    EXPECT_TRUE(db->updateBookmark("x", "missing").ok());
    // Still two rows, so updating an unknown id did not create one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 2);
}

TEST_F(VideoQueriesTest, NotesComeInTimeOrderAndEqualTimesKeepTheirInsertionOrder)
{
    addVideo("v1");
    addVideo("v2");
    // The notes go in out of time order, with three sharing second 20 to test the tie. The v2 note
    // at 5 would come first if the fetch did not filter by video.
    for (const Note &n : {note("c", "v1", 30), note("a", "v1", 10), note("b1", "v1", 20), note("b2", "v1", 20),
                          note("b3", "v1", 20), note("other", "v2", 5)})
        ASSERT_TRUE(db->insertNote(n).ok());
    auto notes = db->fetchNotes("v1");
    ASSERT_TRUE(notes.ok());
    EXPECT_EQ(ids(*notes), (std::vector<QString>{"a", "b1", "b2", "b3", "c"}));

    auto orphan = db->insertNote(note("x", "no-such-video", 1));
    ASSERT_FALSE(orphan.ok());
    // SQLite enforces foreign keys only on connections that switch them on, so this also shows
    // that the store does. The code compared is the extended one, which names the kind of
    // constraint.
    EXPECT_EQ(orphan.error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE id = 'x'"), 0);
}

TEST_F(VideoQueriesTest, NoteBodiesAreStoredUnchangedAndEditsStampOnlyUpdatedAt)
{
    addVideo("v1");
    // Covers an empty body, mixed line breaks and a tab, characters outside ASCII, and text that
    // looks like SQL.
    const QString bodies[] = {"", "line one\nline two\r\n\ttabbed", "“quoted” — ünïcode 📎", "' OR 1=1; --"};
    // The index serves as both id and timestamp, so time order equals array order and note "1" is
    // found at position 1 below.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(db->insertNote(note(QString::number(i), "v1", i, bodies[i])).ok());
    auto notes = *db->fetchNotes("v1");
    ASSERT_EQ(notes.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(notes[size_t(i)].body, bodies[i]);

    // The clock is read on both sides of the edit, so the check holds even if the time advances
    // during the call.
    const auto before = nowSeconds();
    ASSERT_TRUE(db->updateNoteBody("1", "edited").ok());
    const auto after = nowSeconds();
    auto edited = (*db->fetchNotes("v1"))[1];
    EXPECT_EQ(edited.body, "edited");
    EXPECT_GE(edited.updatedAt, before);
    EXPECT_LE(edited.updatedAt, after);
    EXPECT_EQ(edited.createdAt, 100);
    EXPECT_EQ(edited.timestampSeconds, 1);
}

TEST_F(VideoQueriesTest, DeletingANoteReportsWhetherARowWent)
{
    addVideo("v1");
    ASSERT_TRUE(db->insertNote(note("n1", "v1", 1)).ok());
    auto unknown = db->deleteNote("unknown");
    ASSERT_TRUE(unknown.ok());
    // Deleting an unknown id succeeds and reports false; only a real failure makes the result an
    // error.
    EXPECT_FALSE(*unknown);
    auto known = db->deleteNote("n1");
    ASSERT_TRUE(known.ok());
    EXPECT_TRUE(*known);
    EXPECT_TRUE(db->fetchNotes("v1")->empty());
}

TEST_F(VideoQueriesTest, SegmentListsAreStoredWholeOrNotAtAll)
{
    addVideo("v1");
    ASSERT_TRUE(db->insertTranscriptSegments({segment("s0", "v1", 0)}).ok());
    // s0 already exists, so the third insert fails after s1 and s2 were accepted. Neither may
    // remain, which requires the whole list to share one transaction.
    auto failed = db->insertTranscriptSegments(
        {segment("s1", "v1", 2), segment("s2", "v1", 4), segment("s0", "v1", 6), segment("s3", "v1", 8)});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, StoreError::Kind::Sqlite);
    EXPECT_EQ(ids(*db->fetchTranscriptSegments("v1")), (std::vector<QString>{"s0"}));

    // An empty list is valid input and succeeds without storing anything.
    EXPECT_TRUE(db->insertTranscriptSegments({}).ok());
    auto orphan = db->insertTranscriptSegments({segment("s9", "no-such-video", 0)});
    ASSERT_FALSE(orphan.ok());
    EXPECT_EQ(orphan.error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST_F(VideoQueriesTest, TranscriptIsReadInStartOrderAndClearedPerVideo)
{
    addVideo("v1");
    addVideo("v2");
    EXPECT_FALSE(*db->hasTranscript("v1"));
    // A segment with no text and zero length is still a row: it must be kept and sorted by its
    // start like the others.
    TranscriptSegment empty = segment("e", "v1", 5);
    empty.text.clear();
    empty.endSeconds = empty.startSeconds;
    ASSERT_TRUE(db->insertTranscriptSegments({segment("late", "v1", 9.5), empty, segment("early", "v1", 0.25)}).ok());
    ASSERT_TRUE(db->insertTranscriptSegments({segment("w", "v2", 1)}).ok());
    EXPECT_TRUE(*db->hasTranscript("v1"));
    auto segments = *db->fetchTranscriptSegments("v1");
    EXPECT_EQ(ids(segments), (std::vector<QString>{"early", "e", "late"}));
    EXPECT_EQ(segments[1].text, QString());
    EXPECT_EQ(segments[1].endSeconds, 5);

    ASSERT_TRUE(db->deleteTranscriptSegments("v1").ok());
    EXPECT_TRUE(db->fetchTranscriptSegments("v1")->empty());
    EXPECT_FALSE(*db->hasTranscript("v1"));
    EXPECT_TRUE(*db->hasTranscript("v2"));
    // Clearing a video that has no transcript left is not an error.
    EXPECT_TRUE(db->deleteTranscriptSegments("v1").ok());
}

TEST_F(VideoQueriesTest, ReplacingATranscriptSwapsItWholeOrKeepsTheOldOne)
{
    addVideo("v1");
    addVideo("v2");
    ASSERT_TRUE(db->insertTranscriptSegments({segment("old1", "v1", 0), segment("old2", "v1", 2)}).ok());
    ASSERT_TRUE(db->insertTranscriptSegments({segment("other", "v2", 0)}).ok());

    // The second new segment repeats the first one's id, so its insert fails after the
    // delete has already run inside the same write.
    auto failed = db->replaceTranscriptSegments("v1", {segment("new1", "v1", 0), segment("new1", "v1", 3)});
    ASSERT_FALSE(failed.ok());
    // The rollback has to bring back the deleted rows as well as discard the new one.
    EXPECT_EQ(ids(*db->fetchTranscriptSegments("v1")), (std::vector<QString>{"old1", "old2"}));

    ASSERT_TRUE(db->replaceTranscriptSegments("v1", {segment("new1", "v1", 1)}).ok());
    EXPECT_EQ(ids(*db->fetchTranscriptSegments("v1")), (std::vector<QString>{"new1"}));
    // The delete inside the replacement covers only the named video.
    EXPECT_EQ(ids(*db->fetchTranscriptSegments("v2")), (std::vector<QString>{"other"}));
}

TEST_F(VideoQueriesTest, CapturedFramesKeepFullPrecisionAndTheirTextsCanBeCleared)
{
    addVideo("v1");
    const double at = 0.1 + 0.2; // not representable in fewer digits
    // The later frame is inserted first, so the expected order f1, f2 comes from the timestamps.
    ASSERT_TRUE(db->insertCapturedFrame({"f2", "v1", 50, "/c/f2.png", "text", "\\frac{a}{b}", 7}).ok());
    ASSERT_TRUE(db->insertCapturedFrame({"f1", "v1", at, "/c/f1.png", std::nullopt, std::nullopt, 7}).ok());
    // Absent texts must be stored as SQL NULL, not as empty strings; the query sees a difference
    // that a decoded record might hide.
    EXPECT_EQ(count("SELECT COUNT(*) FROM captured_frames WHERE ocrText IS NULL AND annotation IS NULL"), 1);
    auto frames = *db->fetchCapturedFrames("v1");
    ASSERT_EQ(ids(frames), (std::vector<QString>{"f1", "f2"}));
    // Compared exactly on purpose: the sum is 0.30000000000000004, and storing it with 15
    // significant digits would return 0.3 and fail.
    EXPECT_EQ(frames[0].timestampSeconds, at);
    EXPECT_FALSE(frames[0].ocrText.has_value());
    EXPECT_EQ(frames[1].annotation, QStringLiteral("\\frac{a}{b}"));

    // Passing no value overwrites the stored texts with NULL; it does not mean "leave unchanged".
    ASSERT_TRUE(db->updateCapturedFrameText("f2", std::nullopt, std::nullopt).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM captured_frames WHERE id = 'f2' AND ocrText IS NULL AND annotation IS NULL"), 1);
    // The annotation comes before the recognised text here, the reverse of their order in the
    // record's initialiser above. Both are strings, so swapping them would compile.
    ASSERT_TRUE(db->updateCapturedFrameText("f1", "x^2", "x2").ok());
    frames = *db->fetchCapturedFrames("v1");
    EXPECT_EQ(frames[0].annotation, QStringLiteral("x^2"));
    EXPECT_EQ(frames[0].ocrText, QStringLiteral("x2"));

    EXPECT_TRUE(*db->deleteCapturedFrame("f1"));
    // The second delete finds no row and reports false.
    EXPECT_FALSE(*db->deleteCapturedFrame("f1"));
    EXPECT_EQ(ids(*db->fetchCapturedFrames("v1")), (std::vector<QString>{"f2"}));
}

TEST_F(VideoQueriesTest, RecentFormulaCorrectionsAreTheNewestFirstAndOutliveTheirVideo)
{
    addVideo("v1");
    // 7 and 10 share no factor, so i * 7 % 10 takes each value from 0 to 9 once and no two
    // corrections tie. For c7 it is 49 % 10 = 9, the newest stamp; c4 gets 8 and c1 gets 7, which
    // gives the expected top three.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(db->insertFormulaCorrection(
                          {QString("c%1").arg(i), std::nullopt, "ai", "fixed", QString("v1"), 1000 + (i * 7) % 10})
                        .ok());
    // createdAt of c0..c9: 1000, 1007, 1004, 1001, 1008, 1005, 1002, 1009, 1006, 1003.
    auto three = db->fetchRecentFormulaCorrections(3);
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(ids(*three), (std::vector<QString>{"c7", "c4", "c1"}));
    EXPECT_TRUE(db->fetchRecentFormulaCorrections(0)->empty());
    // SQLite reads a negative LIMIT as no limit at all, so a negative count needs handling of its
    // own to return nothing.
    EXPECT_TRUE(db->fetchRecentFormulaCorrections(-1)->empty());
    EXPECT_EQ(db->fetchRecentFormulaCorrections(50)->size(), 10u);
    EXPECT_FALSE(db->fetchRecentFormulaCorrections(1)->front().ocrText.has_value());

    // The corrections name v1, yet removing the video must neither be blocked by them nor delete
    // them.
    raw("DELETE FROM videos WHERE id = 'v1'");
    EXPECT_EQ(db->fetchRecentFormulaCorrections(50)->size(), 10u);
}

TEST_F(VideoQueriesTest, ChatMessagesAreCreatedStampedListedAndClearedPerVideo)
{
    addVideo("v1");
    addVideo("v2");
    const auto before = nowSeconds();
    const ChatMessage question = ChatMessage::create("v1", false, "What is a gradient?");
    const ChatMessage answer = ChatMessage::create("v1", true, "The slope.");
    EXPECT_EQ(question.role, "user");
    EXPECT_EQ(answer.role, "assistant");
    EXPECT_TRUE(question.isFromUser());
    EXPECT_FALSE(answer.isFromUser());
    EXPECT_NE(question.id, answer.id);
    EXPECT_EQ(question.id.size(), 36);
    // Only the outer bounds are checked: the first message is not older than the clock read before
    // it, and the second is not newer than the clock now.
    EXPECT_GE(question.timestampSeconds, before);
    EXPECT_LE(answer.timestampSeconds, nowSeconds());

    ASSERT_TRUE(db->insertChatMessage({"m3", "v1", "user", "later", 300}).ok());
    ASSERT_TRUE(db->insertChatMessage({"m1", "v1", "user", "first", 100}).ok());
    // A role other than the two that create writes is stored as given and does not count as the
    // user's.
    ASSERT_TRUE(db->insertChatMessage({"m2", "v1", "system", "odd role", 200}).ok());
    ASSERT_TRUE(db->insertChatMessage({"w1", "v2", "user", "elsewhere", 1}).ok());
    auto chat = db->fetchChatMessages("v1");
    ASSERT_TRUE(chat.ok());
    EXPECT_EQ(ids(*chat), (std::vector<QString>{"m1", "m2", "m3"}));
    EXPECT_FALSE((*chat)[1].isFromUser());

    ASSERT_TRUE(db->deleteChatMessages("v1").ok());
    EXPECT_TRUE(db->fetchChatMessages("v1")->empty());
    EXPECT_EQ(db->fetchChatMessages("v2")->size(), 1u);

    // SQLite keeps text that does not look like a number as text even in a numeric column, so this
    // insert succeeds and the trouble appears only on reading.
    raw("INSERT INTO chat_messages (id, videoId, role, text, timestampSeconds) VALUES ('bad', 'v2', 'user', 'x', 'soon')");
    auto broken = db->fetchChatMessages("v2");
    // One undecodable row fails the whole fetch, although v2 also holds the valid message w1; the
    // bad row is not skipped silently.
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, StoreError::Kind::Decoding);
}

} // namespace
} // namespace quillora
