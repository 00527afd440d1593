/*
 * Stores live sessions with their alerts, quotes and captures, and the coverages that group
 * sessions, and ends records left open. The overloads taking a Connection hold the statements and
 * run in the caller's transaction, so several can be combined; the overloads without one wrap a
 * single such call in a queued read or write. Rows of a session reach a coverage through
 * live_sessions.coverageId. Ending goes through endAtLastActivity, which works out each end time
 * from stored rows instead of the clock, sessions before coverages.
 */
#include "store/appdatabase.h"

#include <string>
#include <string_view>

namespace quillora {

// ---- per stream ----

Result<void, StoreError> AppDatabase::saveLiveSession(Connection &db, const LiveSession &session)
{
    return saveRecord(db, session);
}

Result<void, StoreError> AppDatabase::insertLiveAlert(Connection &db, const LiveAlert &alert)
{
    return insertRecord(db, alert);
}

Result<std::vector<LiveAlert>, StoreError> AppDatabase::fetchLiveAlerts(Connection &db, const QString &sessionId)
{
    // Sorted by timestampSeconds within the one session, whereas fetchCoverageAlerts sorts by
    // createdAt across all sessions of a coverage.
    return fetchAll<LiveAlert>(db, "SELECT * FROM live_alerts WHERE sessionId = ? ORDER BY timestampSeconds",
                               {sessionId});
}

Result<void, StoreError> AppDatabase::insertLiveQuote(Connection &db, const LiveQuote &quote)
{
    return insertRecord(db, quote);
}

Result<std::vector<LiveQuote>, StoreError> AppDatabase::fetchLiveQuotes(Connection &db, const QString &sessionId)
{
    return fetchAll<LiveQuote>(db, "SELECT * FROM live_quotes WHERE sessionId = ? ORDER BY createdAt", {sessionId});
}

Result<std::int64_t, StoreError> AppDatabase::deleteLiveQuote(Connection &db, const QString &quoteId)
{
    auto deleted = deleteRecord<LiveQuote>(db, quoteId);
    if (!deleted)
        return Failure{deleted.error()};
    // deleteRecord tells whether a row was removed, so the count is 1 or 0. An unknown id is a
    // success with 0, not a failure.
    return std::int64_t(*deleted ? 1 : 0);
}

Result<void, StoreError> AppDatabase::insertLiveCapture(Connection &db, const LiveCapture &capture)
{
    return insertRecord(db, capture);
}

Result<std::vector<LiveCapture>, StoreError> AppDatabase::fetchLiveCaptures(Connection &db, const QString &sessionId)
{
    return fetchAll<LiveCapture>(db, "SELECT * FROM live_captures WHERE sessionId = ? ORDER BY createdAt", {sessionId});
}

Result<std::int64_t, StoreError> AppDatabase::deleteLiveCapture(Connection &db, const QString &captureId)
{
    auto deleted = deleteRecord<LiveCapture>(db, captureId);
    if (!deleted)
        return Failure{deleted.error()};
    // As with quotes, 0 means that no capture had this id.
    return std::int64_t(*deleted ? 1 : 0);
}

// ---- per coverage ----

Result<void, StoreError> AppDatabase::saveCoverageSession(Connection &db, const CoverageSession &coverage)
{
    return saveRecord(db, coverage);
}

Result<std::vector<CoverageSession>, StoreError> AppDatabase::fetchAllCoverageSessions(Connection &db)
{
    return fetchAll<CoverageSession>(db, "SELECT * FROM coverage_sessions ORDER BY createdAt DESC");
}

Result<std::vector<LiveSession>, StoreError> AppDatabase::fetchCoverageLiveSessions(Connection &db,
                                                                                    const QString &coverageId)
{
    // Sessions come earliest start first, the reverse of fetchAllCoverageSessions and
    // fetchCoverageBriefs, which put the newest row first.
    return fetchAll<LiveSession>(db, "SELECT * FROM live_sessions WHERE coverageId = ? ORDER BY startedAt",
                                 {coverageId});
}

Result<void, StoreError> AppDatabase::saveCoverageBrief(Connection &db, const CoverageBrief &brief)
{
    return saveRecord(db, brief);
}

Result<std::vector<CoverageBrief>, StoreError> AppDatabase::fetchCoverageBriefs(Connection &db,
                                                                                const QString &coverageId)
{
    return fetchAll<CoverageBrief>(db, "SELECT * FROM coverage_briefs WHERE coverageId = ? ORDER BY createdAt DESC",
                                   {coverageId});
}

Result<std::vector<LiveQuote>, StoreError> AppDatabase::fetchCoverageQuotes(Connection &db, const QString &coverageId)
{
    // The coverage is matched through the session's row, so the sessions must still exist: after
    // deleteCoverageLiveSessions this join finds nothing.
    return fetchAll<LiveQuote>(db,
                               "SELECT live_quotes.* FROM live_quotes\n"
                               "JOIN live_sessions ON live_sessions.id = live_quotes.sessionId\n"
                               "WHERE live_sessions.coverageId = ?\n"
                               "ORDER BY live_quotes.createdAt ASC",
                               {coverageId});
}

Result<std::vector<LiveCapture>, StoreError> AppDatabase::fetchCoverageCaptures(Connection &db,
                                                                                const QString &coverageId)
{
    return fetchAll<LiveCapture>(db,
                                 "SELECT live_captures.* FROM live_captures\n"
                                 "JOIN live_sessions ON live_sessions.id = live_captures.sessionId\n"
                                 "WHERE live_sessions.coverageId = ?\n"
                                 "ORDER BY live_captures.createdAt ASC",
                                 {coverageId});
}

Result<std::vector<LiveAlert>, StoreError> AppDatabase::fetchCoverageAlerts(Connection &db, const QString &coverageId)
{
    // Alerts of several sessions are mixed here, so createdAt gives them one common order.
    return fetchAll<LiveAlert>(db,
                               "SELECT live_alerts.* FROM live_alerts\n"
                               "JOIN live_sessions ON live_sessions.id = live_alerts.sessionId\n"
                               "WHERE live_sessions.coverageId = ?\n"
                               "ORDER BY live_alerts.createdAt ASC",
                               {coverageId});
}

Result<std::int64_t, StoreError> AppDatabase::deleteCoverageSession(Connection &db, const QString &coverageId)
{
    // Names the coverage's own row only. Its sessions are deleted by a separate statement in
    // deleteCoverageLiveSessions.
    auto deleted = deleteRecord<CoverageSession>(db, coverageId);
    if (!deleted)
        return Failure{deleted.error()};
    return std::int64_t(*deleted ? 1 : 0);
}

Result<std::int64_t, StoreError> AppDatabase::deleteCoverageLiveSessions(Connection &db, const QString &coverageId)
{
    if (auto deleted = db.execute("DELETE FROM live_sessions WHERE coverageId = ?", {coverageId}); !deleted)
        return Failure{deleted.error()};
    // Has to be read before another statement runs on this connection, since it reports the rows
    // changed by the latest one. No matching session gives 0.
    return db.changes();
}

// ---- ends a process left unstored ----

namespace {

// A stream's last stored activity: its start, or the newest row it wrote.
constexpr const char *kSessionLastActivity =
    "MAX(startedAt,\n"
    "    COALESCE((SELECT MAX(createdAt) FROM live_transcript_segments WHERE videoId = live_sessions.id), 0),\n"
    "    COALESCE((SELECT MAX(createdAt) FROM live_alerts WHERE sessionId = live_sessions.id), 0),\n"
    "    COALESCE((SELECT MAX(createdAt) FROM live_quotes WHERE sessionId = live_sessions.id), 0),\n"
    "    COALESCE((SELECT MAX(createdAt) FROM live_captures WHERE sessionId = live_sessions.id), 0))";
// A coverage's: its start, its streams' ends and its briefs.
constexpr const char *kCoverageLastActivity =
    "MAX(startedAt,\n"
    "    COALESCE((SELECT MAX(COALESCE(endedAt, startedAt)) FROM live_sessions\n"
    "              WHERE coverageId = coverage_sessions.id), 0),\n"
    "    COALESCE((SELECT MAX(createdAt) FROM coverage_briefs WHERE coverageId = coverage_sessions.id), 0))";

// The streams first, so that a coverage ends no earlier than its last stream.
Result<AppDatabase::LiveRecordsEnded, StoreError> endAtLastActivity(Connection &db, std::string_view sessionFilter,
                                                                     std::string_view coverageFilter,
                                                                     const SqlArguments &arguments)
{
    // The same arguments are bound to both statements, so the two filters need the same
    // placeholders in the same order. A filter is either empty or starts with " AND ", because it
    // continues a WHERE clause. It becomes part of the SQL text, so values belong in the
    // arguments.
    AppDatabase::LiveRecordsEnded ended;
    // SQLite's MAX with several arguments yields NULL if one of them is NULL, which is why the
    // expression turns the result of an empty subquery into 0. A session started at 100, with its
    // newest alert at 160 and its newest quote at 140, ends at 160. Without any rows it ends at
    // its start, 100.
    const std::string sessions = std::string("UPDATE live_sessions SET state = 'ended', endedAt = ")
                                 + kSessionLastActivity + "\nWHERE state IN ('active', 'paused')" + std::string(sessionFilter);
    if (auto updated = db.execute(sessions, arguments); !updated)
        return Failure{updated.error()};
    // Taken now because the next UPDATE replaces the connection's change count.
    ended.sessions = db.changes();
    // The subquery reads the endedAt values just written. Take a coverage started at 90 without
    // briefs, whose only session started at 100 and was ended above at 160: the coverage ends at
    // 160. Run before the session update, with that endedAt still NULL, it would fall back to 100.
    const std::string coverages = std::string("UPDATE coverage_sessions SET endedAt = ") + kCoverageLastActivity
                                  + "\nWHERE endedAt IS NULL" + std::string(coverageFilter);
    // Open means different things in the two tables: a session is picked by its state, a coverage
    // by a NULL endedAt. A coverage that already has an end keeps it, even if one of its sessions
    // was ended above.
    if (auto updated = db.execute(coverages, arguments); !updated)
        return Failure{updated.error()};
    ended.coverages = db.changes();
    return ended;
}

} // namespace

Result<AppDatabase::LiveRecordsEnded, StoreError> AppDatabase::endLeftoverLiveRecords(Connection &db)
{
    // Empty filters reach every open session and coverage, so a stream still being recorded would
    // be ended too.
    return endAtLastActivity(db, {}, {}, {});
}

Result<AppDatabase::LiveRecordsEnded, StoreError> AppDatabase::endCoverageAtLastActivity(Connection &db,
                                                                                       const QString &coverageId)
{
    // Each filter has one placeholder for the same id: sessions hold it in coverageId, the
    // coverage in its own id. Sessions that belong to no coverage are left alone.
    return endAtLastActivity(db, " AND coverageId = ?", " AND id = ?", {coverageId});
}

// ---- one transaction each ----

Result<AppDatabase::LiveRecordsEnded, StoreError> AppDatabase::endLeftoverLiveRecords()
{
    // The lambda captures nothing, so the overload it calls works without an AppDatabase object
    // and uses only the connection it is given.
    return m_queue->write([](Connection &db) { return endLeftoverLiveRecords(db); });
}

Result<void, StoreError> AppDatabase::saveLiveSession(const LiveSession &session)
{
    // Passing db selects the overload that runs the statement. Without it the call would come back
    // to this method and queue a write from inside a write.
    return m_queue->write([&](Connection &db) { return saveLiveSession(db, session); });
}

Result<void, StoreError> AppDatabase::insertLiveAlert(const LiveAlert &alert)
{
    return m_queue->write([&](Connection &db) { return insertLiveAlert(db, alert); });
}

Result<std::vector<LiveAlert>, StoreError> AppDatabase::fetchLiveAlerts(const QString &sessionId)
{
    // Capturing by reference works because the queue call returns the lambda's own result, so the
    // lambda has finished before sessionId can go out of scope.
    return m_queue->read([&](Connection &db) { return fetchLiveAlerts(db, sessionId); });
}

Result<void, StoreError> AppDatabase::insertLiveQuote(const LiveQuote &quote)
{
    return m_queue->write([&](Connection &db) { return insertLiveQuote(db, quote); });
}

Result<std::vector<LiveQuote>, StoreError> AppDatabase::fetchLiveQuotes(const QString &sessionId)
{
    return m_queue->read([&](Connection &db) { return fetchLiveQuotes(db, sessionId); });
}

Result<std::int64_t, StoreError> AppDatabase::deleteLiveQuote(const QString &quoteId)
{
    return m_queue->write([&](Connection &db) { return deleteLiveQuote(db, quoteId); });
}

Result<void, StoreError> AppDatabase::insertLiveCapture(const LiveCapture &capture)
{
    return m_queue->write([&](Connection &db) { return insertLiveCapture(db, capture); });
}

Result<std::vector<LiveCapture>, StoreError> AppDatabase::fetchLiveCaptures(const QString &sessionId)
{
    return m_queue->read([&](Connection &db) { return fetchLiveCaptures(db, sessionId); });
}

Result<std::int64_t, StoreError> AppDatabase::deleteLiveCapture(const QString &captureId)
{
    return m_queue->write([&](Connection &db) { return deleteLiveCapture(db, captureId); });
}

Result<void, StoreError> AppDatabase::saveCoverageSession(const CoverageSession &coverage)
{
    return m_queue->write([&](Connection &db) { return saveCoverageSession(db, coverage); });
}

Result<std::vector<CoverageSession>, StoreError> AppDatabase::fetchAllCoverageSessions()
{
    return m_queue->read([](Connection &db) { return fetchAllCoverageSessions(db); });
}

Result<std::vector<LiveSession>, StoreError> AppDatabase::fetchCoverageLiveSessions(const QString &coverageId)
{
    return m_queue->read([&](Connection &db) { return fetchCoverageLiveSessions(db, coverageId); });
}

Result<void, StoreError> AppDatabase::saveCoverageBrief(const CoverageBrief &brief)
{
    return m_queue->write([&](Connection &db) { return saveCoverageBrief(db, brief); });
}

Result<std::vector<CoverageBrief>, StoreError> AppDatabase::fetchCoverageBriefs(const QString &coverageId)
{
    return m_queue->read([&](Connection &db) { return fetchCoverageBriefs(db, coverageId); });
}

Result<std::vector<LiveQuote>, StoreError> AppDatabase::fetchCoverageQuotes(const QString &coverageId)
{
    // Quotes, captures and alerts fetched through these overloads come from separate reads, and a
    // write may fall between them. Use the Connection overloads within one read when they have to
    // match.
    return m_queue->read([&](Connection &db) { return fetchCoverageQuotes(db, coverageId); });
}

Result<std::vector<LiveCapture>, StoreError> AppDatabase::fetchCoverageCaptures(const QString &coverageId)
{
    return m_queue->read([&](Connection &db) { return fetchCoverageCaptures(db, coverageId); });
}

Result<std::vector<LiveAlert>, StoreError> AppDatabase::fetchCoverageAlerts(const QString &coverageId)
{
    return m_queue->read([&](Connection &db) { return fetchCoverageAlerts(db, coverageId); });
}

Result<std::int64_t, StoreError> AppDatabase::deleteCoverageSession(const QString &coverageId)
{
    // Covers the coverage's row alone. To remove its sessions in the same transaction, call
    // deleteCoverageLiveSessions and the Connection overload of this method inside one write.
    return m_queue->write([&](Connection &db) { return deleteCoverageSession(db, coverageId); });
}

} // namespace quillora
