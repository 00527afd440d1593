/*
 * Gives the search tests a seeded database, a fake player and a copy function that only records.
 * Set-up stores rows through the database's own calls, adds rows without a source over a second
 * SQLite connection and then builds the model on top. Tests call search() and look up hits by id,
 * so they need not know the order in which hits arrive.
 */
#pragma once

#include "fakeplayer.h"
#include "libraryfixture.h"

#include "library/searchmodel.h"
#include "store/livesession.h"

#include <sqlite3.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace quillora::test {

// A small library searched for "photo": a local video and a video-service video
// with notes and transcripts, a live stream with a transcript, a quote and an
// alert, and rows whose source is gone (planted past the foreign keys, as an older
// library or an interrupted import leaves them).
class SearchTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The videos and the stream go in first, because the rows below refer to them by id.
        ASSERT_TRUE(db->insertVideo({"biology", "/media/biology.mp4", "Biology 101", 4000, 0, 1, 1, std::nullopt}).ok());
        ASSERT_TRUE(db->insertVideo({"youtube:abcdefghijk", "youtube:abcdefghijk", "Photosynthesis talk", 0, 0, 1, 1,
                                     std::nullopt})
                        .ok());
        LiveSession stream;
        stream.id = "stream";
        stream.title = "Morning stream";
        ASSERT_TRUE(db->saveLiveSession(stream).ok());

        ASSERT_TRUE(db->insertNote({"n-bio", "biology", 754, "Photosynthesis converts light", 1, 1}).ok());
        ASSERT_TRUE(db->insertNote({"n-yt", "youtube:abcdefghijk", 59.9, "A photo of the board", 1, 1}).ok());
        // The second field holds the id of a video or of a live session; here it is one of each.
        ASSERT_TRUE(db->insertTranscriptSegments({{"s-bio", "biology", 3600, 3605, "the photon arrives", 1},
                                                  {"s-live", "stream", 12, 15, "photo finish, live", 1}})
                        .ok());
        ASSERT_TRUE(db->insertLiveQuote({"q1", "stream", "A photo is worth a thousand words", 1, 2, "Morning stream",
                                         "https://example.invalid/live", 1})
                        .ok());
        ASSERT_TRUE(db->insertLiveAlert({"a1", "stream", "photo", "photo op right now", 20, 1}).ok());

        // With these rows "photo" matches three notes, three transcripts, one quote and two
        // alerts. The note n-gone is dropped for want of a video, which leaves 8 hits.
        plantWithoutForeignKeys({
            "INSERT INTO notes (id, videoId, timestampSeconds, body, createdAt, updatedAt) "
            "VALUES ('n-gone', 'gone', 1, 'photograph of a lost video', 1, 1)",
            "INSERT INTO transcript_segments (id, videoId, startSeconds, endSeconds, text, createdAt) "
            "VALUES ('s-nowhere', 'nowhere', 5, 6, 'photo from nowhere', 1)",
            "INSERT INTO live_alerts (id, sessionId, keyword, matchedText, timestampSeconds, createdAt) "
            "VALUES ('a-ended', 'ended', 'photo', 'photo after the end', 3, 1)",
        });

        model = std::make_unique<SearchModel>(*db, [this](const QString &text) { copied.push_back(text); });
        model->setPlayer(&player);
    }
    void plantWithoutForeignKeys(std::initializer_list<const char *> statements)
    {
        sqlite3 *raw = nullptr;
        // SQLite enforces foreign keys per connection, and a new one normally starts with that
        // off, so these inserts succeed without a parent row.
        ASSERT_EQ(sqlite3_open((home.path() + "/quillora.sqlite").toUtf8().constData(), &raw), SQLITE_OK);
        for (const char *sql : statements)
            EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    // Both steps are needed: setting the query alone searches nothing.
    void search(const QString &text)
    {
        model->setQuery(text);
        model->performSearch();
    }
    std::vector<QString> noteIds() const
    {
        std::vector<QString> out;
        for (const NoteHit &hit : model->hits().notes)
            out.push_back(hit.note.id);
        return out;
    }
    const TranscriptHit &transcript(const QString &id) const
    {
        for (const TranscriptHit &hit : model->hits().transcripts)
            if (hit.segment.id == id)
                return hit;
        // The function returns a reference, so a missing id fails the test and gives back an empty
        // hit that outlives the call.
        ADD_FAILURE() << "no hit " << id.toStdString();
        static const TranscriptHit none;
        return none;
    }
    // Gives the index that openTranscriptHit takes, or -1 when no hit has this id.
    int row(const QString &id) const
    {
        const auto &hits = model->hits().transcripts;
        for (size_t i = 0; i < hits.size(); ++i)
            if (hits[i].segment.id == id)
                return int(i);
        return -1;
    }
    static int count(QAbstractListModel *list) { return list->rowCount(); }

    // The player and the list of copied texts are declared before the model, which uses both, so
    // they are destroyed after it.
    FakePlayer player;
    std::vector<QString> copied;
    std::unique_ptr<SearchModel> model;
};

} // namespace quillora::test
