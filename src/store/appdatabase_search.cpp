/*
 * Runs full-text searches over notes, transcripts, live quotes and live alerts, and finds the
 * title behind an id. In a search, the FTS5 index selects and ranks the hits, and a join on rowid
 * fetches the full records from the table it belongs to. The user's text goes through
 * matchExpression first, so text that breaks FTS5 syntax, such as an unclosed quote, makes the
 * query fail.
 */
#include "store/appdatabase.h"

namespace quillora {
namespace {

// The user's text keeps its FTS5 meaning (operators, quotes, column filters); the
// appended "*" makes its last word a prefix. It is bound, never spliced into SQL.
QString matchExpression(const QString &text) { return text + QLatin1Char('*'); }

} // namespace

Result<std::vector<Note>, StoreError> AppDatabase::searchNotes(const QString &text)
{
    return m_queue->read([&](Connection &db) {
        // Typing "bud pla" searches for "bud pla*": notes with the word "bud" and a word starting
        // with "pla". FTS5 gives better matches a lower rank, so ascending order puts the best
        // first.
        return fetchAll<Note>(db,
                              "SELECT notes.* FROM notes\n"
                              "JOIN notes_fts ON notes_fts.rowid = notes.rowid\n"
                              "WHERE notes_fts MATCH ?\n"
                              "ORDER BY rank",
                              {matchExpression(text)});
    });
}

Result<std::vector<TranscriptSegment>, StoreError> AppDatabase::searchTranscriptSegments(const QString &text)
{
    // One statement over both transcript tables, so hits of videos and of live
    // streams are ranked against each other.
    const QString match = matchExpression(text);
    return m_queue->read([&](Connection &db) {
        // The final ORDER BY sorts the combined rows and needs a result column, hence hitRank in
        // both halves. UNION ALL pairs columns by position and takes their names from the first
        // half, so both tables must keep the same columns in the same order. The text is bound
        // twice, once for each MATCH.
        return fetchAll<TranscriptSegment>(
            db,
            "SELECT transcript_segments.*, transcript_segments_fts.rank AS hitRank FROM transcript_segments\n"
            "JOIN transcript_segments_fts ON transcript_segments_fts.rowid = transcript_segments.rowid\n"
            "WHERE transcript_segments_fts MATCH ?\n"
            "UNION ALL\n"
            "SELECT live_transcript_segments.*, live_transcript_segments_fts.rank AS hitRank FROM live_transcript_segments\n"
            "JOIN live_transcript_segments_fts ON live_transcript_segments_fts.rowid = live_transcript_segments.rowid\n"
            "WHERE live_transcript_segments_fts MATCH ?\n"
            "ORDER BY hitRank",
            {match, match});
    });
}

Result<std::vector<LiveQuote>, StoreError> AppDatabase::searchLiveQuotes(const QString &text)
{
    return m_queue->read([&](Connection &db) {
        return fetchAll<LiveQuote>(db,
                                   "SELECT live_quotes.* FROM live_quotes\n"
                                   "JOIN live_quotes_fts ON live_quotes_fts.rowid = live_quotes.rowid\n"
                                   "WHERE live_quotes_fts MATCH ?\n"
                                   "ORDER BY rank",
                                   {matchExpression(text)});
    });
}

Result<std::vector<LiveAlert>, StoreError> AppDatabase::searchLiveAlerts(const QString &text)
{
    return m_queue->read([&](Connection &db) {
        return fetchAll<LiveAlert>(db,
                                   "SELECT live_alerts.* FROM live_alerts\n"
                                   "JOIN live_alerts_fts ON live_alerts_fts.rowid = live_alerts.rowid\n"
                                   "WHERE live_alerts_fts MATCH ?\n"
                                   "ORDER BY rank",
                                   {matchExpression(text)});
    });
}

Result<std::optional<QString>, StoreError> AppDatabase::fetchSourceTitle(const QString &id)
{
    return m_queue->read([&](Connection &db) -> Result<std::optional<QString>, StoreError> {
        // Videos are tried first, so an id found in both tables gives the video's title. Both
        // lookups share one read.
        auto video = fetchById<Video>(db, id);
        if (!video)
            return Failure{video.error()};
        if (*video)
            return std::optional<QString>((*video)->title);
        auto session = fetchById<LiveSession>(db, id);
        if (!session)
            return Failure{session.error()};
        if (*session)
            return std::optional<QString>((*session)->title);
        // Neither table knows the id: a success with an empty optional, which callers can tell
        // apart from a failed lookup.
        return std::optional<QString>();
    });
}

} // namespace quillora
