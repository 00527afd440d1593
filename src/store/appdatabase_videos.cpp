/*
 * Stores and reads videos and the rows that belong to them: notes, transcript segments, captured
 * frames and chat messages, along with formula corrections. Each public method hands a lambda to
 * `m_queue`, as a read or a write, and the lambda does its work on the connection it is given.
 * Helpers that take a `Connection` run inside such a lambda, so several steps can share one write.
 * Transcript segments are split over two tables: an insert looks in live_sessions to pick one,
 * while reading, counting and deleting cover both and need no lookup.
 */
#include "store/appdatabase.h"

#include "store/recordstamps.h"

#include <algorithm>

namespace quillora {
namespace {

// A live stream's segments: the same record, kept in the table whose videoId
// references "live_sessions".
struct LiveTranscriptSegment : TranscriptSegment {
    static constexpr std::string_view tableName = "live_transcript_segments";
};

// `SELECT 1` gives a value only when a row matches, and `fetchInt` gives an empty optional when
// there is none, so `has_value` answers whether the id exists. A failed query stays an error and
// is not taken for "not live".
Result<bool, StoreError> isLiveSession(Connection &db, const QString &id)
{
    auto found = db.fetchInt("SELECT 1 FROM live_sessions WHERE id = ?", {id});
    if (!found)
        return Failure{found.error()};
    return found->has_value();
}

} // namespace

// ---- videos ----

Result<void, StoreError> AppDatabase::insertVideo(const Video &video)
{
    return m_queue->write([&](Connection &db) { return insertRecord(db, video); });
}

Result<std::optional<Video>, StoreError> AppDatabase::fetchVideo(const QString &id)
{
    return m_queue->read([&](Connection &db) { return fetchById<Video>(db, id); });
}

Result<std::vector<Video>, StoreError> AppDatabase::fetchAllVideos()
{
    return m_queue->read([](Connection &db) { return fetchAll<Video>(db, "SELECT * FROM videos ORDER BY openedAt DESC"); });
}

// An id that matches no row is no error to SQLite: the UPDATE then changes nothing. The same holds
// for the other updates by id here.
Result<void, StoreError> AppDatabase::updateLastPosition(double seconds, const QString &videoId)
{
    return m_queue->write([&](Connection &db) {
        return db.execute("UPDATE videos SET lastPositionSeconds = ? WHERE id = ?", {seconds, videoId});
    });
}

// `fetchAllVideos` sorts on this column, newest first, so a later time moves the video towards the
// front of that list.
Result<void, StoreError> AppDatabase::updateOpenedAt(std::int64_t time, const QString &videoId)
{
    return m_queue->write(
        [&](Connection &db) { return db.execute("UPDATE videos SET openedAt = ? WHERE id = ?", {time, videoId}); });
}

Result<void, StoreError> AppDatabase::updateDuration(double seconds, const QString &videoId)
{
    return m_queue->write([&](Connection &db) {
        return db.execute("UPDATE videos SET durationSeconds = ? WHERE id = ?", {seconds, videoId});
    });
}

Result<void, StoreError> AppDatabase::updateBookmark(const QByteArray &bookmark, const QString &videoId)
{
    return m_queue->write(
        [&](Connection &db) { return db.execute("UPDATE videos SET bookmark = ? WHERE id = ?", {bookmark, videoId}); });
}

// ---- notes ----

Result<void, StoreError> AppDatabase::insertNote(const Note &note)
{
    return m_queue->write([&](Connection &db) { return insertRecord(db, note); });
}

Result<std::vector<Note>, StoreError> AppDatabase::fetchNotes(const QString &videoId)
{
    return m_queue->read([&](Connection &db) {
        return fetchAll<Note>(db, "SELECT * FROM notes WHERE videoId = ? ORDER BY timestampSeconds", {videoId});
    });
}

Result<void, StoreError> AppDatabase::updateNoteBody(const QString &noteId, const QString &body)
{
    return m_queue->write([&](Connection &db) {
        // The arguments follow the order of the placeholders, not of the method's parameters. The
        // new body and its `updatedAt` stamp go into one statement, so neither can change without
        // the other.
        return db.execute("UPDATE notes SET body = ?, updatedAt = ? WHERE id = ?", {body, nowSeconds(), noteId});
    });
}

Result<bool, StoreError> AppDatabase::deleteNote(const QString &noteId)
{
    return m_queue->write([&](Connection &db) { return deleteRecord<Note>(db, noteId); });
}

// ---- transcript segments ----

Result<void, StoreError> AppDatabase::insertTranscriptSegments(Connection &db,
                                                               const std::vector<TranscriptSegment> &segments)
{
    // A list almost always belongs to one video or stream, so the lookup is made
    // once per run of equal ids.
    QString knownId;
    bool knownIsLive = false;
    for (const TranscriptSegment &segment : segments) {
        // The null test forces a lookup for the first segment. Qt compares a null string equal to
        // an empty one, so without it a first segment with an empty `videoId` would skip the
        // lookup. For ids A, A, B, B the lookup runs twice; for A, B, A it runs three times.
        if (knownId.isNull() || segment.videoId != knownId) {
            auto live = isLiveSession(db, segment.videoId);
            if (!live)
                return Failure{live.error()};
            knownId = segment.videoId;
            knownIsLive = *live;
        }
        // Wrapping the segment in `LiveTranscriptSegment` copies it into a type that differs only
        // in its `tableName`, which is what sends the row to the live table.
        auto inserted = knownIsLive ? insertRecord(db, LiveTranscriptSegment{segment}) : insertRecord(db, segment);
        // The first failure ends the loop. Rows inserted before it are not undone here; that is
        // left to whoever runs the write around this call.
        if (!inserted)
            return inserted;
    }
    return {};
}

Result<void, StoreError> AppDatabase::insertTranscriptSegments(const std::vector<TranscriptSegment> &segments)
{
    // With nothing to insert, no work is put on the write queue.
    if (segments.empty())
        return {};
    return m_queue->write([&](Connection &db) { return insertTranscriptSegments(db, segments); });
}

// UNION ALL matches columns by position and takes their names from the first SELECT, so both
// tables must keep the same columns in the same order. The final ORDER BY sorts the combined
// result, and the id is bound twice because each SELECT has its own placeholder.
Result<std::vector<TranscriptSegment>, StoreError> AppDatabase::fetchTranscriptSegments(Connection &db,
                                                                                        const QString &videoId)
{
    // Ids of videos and of live sessions never collide, so at most one side has rows.
    return fetchAll<TranscriptSegment>(db,
                                       "SELECT * FROM transcript_segments WHERE videoId = ?\n"
                                       "UNION ALL\n"
                                       "SELECT * FROM live_transcript_segments WHERE videoId = ?\n"
                                       "ORDER BY startSeconds",
                                       {videoId, videoId});
}

Result<std::vector<TranscriptSegment>, StoreError> AppDatabase::fetchTranscriptSegments(const QString &videoId)
{
    return m_queue->read([&](Connection &db) { return fetchTranscriptSegments(db, videoId); });
}

namespace {

// Clears both tables without asking which one the id belongs to, so it works whether or not a
// live_sessions row exists. If the first delete fails, the second is not tried.
Result<void, StoreError> deleteSegmentRows(Connection &db, const QString &videoId)
{
    if (auto deleted = deleteRowsForVideo<TranscriptSegment>(db, videoId); !deleted)
        return Failure{deleted.error()};
    if (auto deleted = deleteRowsForVideo<LiveTranscriptSegment>(db, videoId); !deleted)
        return Failure{deleted.error()};
    return {};
}

} // namespace

Result<void, StoreError> AppDatabase::deleteTranscriptSegments(const QString &videoId)
{
    return m_queue->write([&](Connection &db) { return deleteSegmentRows(db, videoId); });
}

// Deletes and inserts in one piece of queued work, using the helpers that take a connection so
// that nothing is queued again from inside it. The delete goes by `videoId`, but each new row is
// stored under its own segment's `videoId`, so the two must agree. An empty list just removes the
// old transcript.
Result<void, StoreError> AppDatabase::replaceTranscriptSegments(const QString &videoId,
                                                                const std::vector<TranscriptSegment> &segments)
{
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        if (auto deleted = deleteSegmentRows(db, videoId); !deleted)
            return deleted;
        return insertTranscriptSegments(db, segments);
    });
}

Result<bool, StoreError> AppDatabase::hasTranscript(const QString &videoId)
{
    return m_queue->read([&](Connection &db) -> Result<bool, StoreError> {
        // Adds the counts of both tables, so 0 + 42 gives 42 and the answer is true. COUNT gives 0
        // rather than NULL for no rows, so the fallback below only unwraps the optional.
        auto count = db.fetchInt("SELECT (SELECT COUNT(*) FROM transcript_segments WHERE videoId = ?)"
                                 " + (SELECT COUNT(*) FROM live_transcript_segments WHERE videoId = ?)",
                                 {videoId, videoId});
        if (!count)
            return Failure{count.error()};
        return count->value_or(0) > 0;
    });
}

// ---- captured frames ----

Result<void, StoreError> AppDatabase::insertCapturedFrame(const CapturedFrame &frame)
{
    return m_queue->write([&](Connection &db) { return insertRecord(db, frame); });
}

Result<std::vector<CapturedFrame>, StoreError> AppDatabase::fetchCapturedFrames(const QString &videoId)
{
    return m_queue->read([&](Connection &db) {
        return fetchAll<CapturedFrame>(db, "SELECT * FROM captured_frames WHERE videoId = ? ORDER BY timestampSeconds",
                                       {videoId});
    });
}

// Both columns are written on every call, so a caller that means to change one must pass the
// current value of the other as well.
Result<void, StoreError> AppDatabase::updateCapturedFrameText(const QString &frameId,
                                                              const std::optional<QString> &annotation,
                                                              const std::optional<QString> &ocrText)
{
    return m_queue->write([&](Connection &db) {
        return db.execute("UPDATE captured_frames SET annotation = ?, ocrText = ? WHERE id = ?",
                          {toSqlValue(annotation), toSqlValue(ocrText), frameId});
    });
}

Result<bool, StoreError> AppDatabase::deleteCapturedFrame(const QString &frameId)
{
    return m_queue->write([&](Connection &db) { return deleteRecord<CapturedFrame>(db, frameId); });
}

// ---- formula corrections ----

Result<void, StoreError> AppDatabase::insertFormulaCorrection(const FormulaCorrection &correction)
{
    return m_queue->write([&](Connection &db) { return insertRecord(db, correction); });
}

// Newest first: a count of 5 gives at most the five latest corrections, while -1 is raised to 0
// and gives none.
Result<std::vector<FormulaCorrection>, StoreError> AppDatabase::fetchRecentFormulaCorrections(int count)
{
    // SQLite reads a negative LIMIT as no limit at all.
    const std::int64_t limit = std::max(count, 0);
    return m_queue->read([&](Connection &db) {
        return fetchAll<FormulaCorrection>(db, "SELECT * FROM formula_corrections ORDER BY createdAt DESC LIMIT ?",
                                           {limit});
    });
}

// ---- chat messages ----

Result<void, StoreError> AppDatabase::insertChatMessage(const ChatMessage &message)
{
    return m_queue->write([&](Connection &db) { return insertRecord(db, message); });
}

Result<std::vector<ChatMessage>, StoreError> AppDatabase::fetchChatMessages(const QString &videoId)
{
    return m_queue->read([&](Connection &db) {
        // Message times are whole seconds, so a question and a quick reply can carry the same
        // stamp. `rowid`, which normally grows with each insert, then keeps them in the order they
        // were stored.
        return fetchAll<ChatMessage>(db, "SELECT * FROM chat_messages WHERE videoId = ? ORDER BY timestampSeconds, rowid",
                                     {videoId});
    });
}

Result<void, StoreError> AppDatabase::deleteChatMessages(const QString &videoId)
{
    // The return type is spelled out because the compiler cannot deduce one from `Failure` and
    // `{}`.
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        if (auto deleted = deleteRowsForVideo<ChatMessage>(db, videoId); !deleted)
            return Failure{deleted.error()};
        return {};
    });
}

} // namespace quillora
