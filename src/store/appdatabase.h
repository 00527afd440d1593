#pragma once

#include "base/result.h"
#include "store/databasequeue.h"
#include "store/migrator.h"
#include "store/storeerror.h"
// videos, notes, transcripts, captures, chat
#include "store/capturedframe.h"
#include "store/chatmessage.h"
#include "store/formulacorrection.h"
#include "store/note.h"
#include "store/transcriptsegment.h"
#include "store/video.h"
// live sessions, coverages, playlists
#include "store/coveragebrief.h"
#include "store/coveragesession.h"
#include "store/livealert.h"
#include "store/livecapture.h"
#include "store/livequote.h"
#include "store/livesession.h"
#include "store/playlist.h"
#include "store/playlistitem.h"
// briefs, entities, documents
#include "store/brief.h"
#include "store/compileddocument.h"
#include "store/entity.h"

#include <QString>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillora {

// The application's one store: the serial queue to "quillora.sqlite" and every
// query the pages and services run. Query families live in their own source files
// (appdatabase_<family>.cpp); this header declares them all.
class AppDatabase {
public:
    // Opens (creating when missing) and migrates the database file at `path`.
    // The file is never deleted or replaced when this fails.
    static Result<std::unique_ptr<AppDatabase>, StoreError> open(const QString &path);

    // Creates the application folder and opens the shared instance in it. Start-up
    // calls this once and reports a failure; `shared()` then returns the instance.
    static Result<void, StoreError> openShared();
    static AppDatabase &shared();
    // The file the shared instance opens: <data home>/Quillora/quillora.sqlite.
    static QString defaultPath();

    // The ordered migrations; the library import migrates a second file with it.
    static Migrator migrator();

    DatabaseQueue &dbQueue() { return *m_queue; }

    // ---- videos, notes, transcripts, captures, chat ----

    // Every query runs as one read or one write transaction on dbQueue(): a write
    // applies all of its statements or none, and a failure reaches the caller.

    // A plain insert: fails when the id exists, the usual sign that a video is
    // already in the library.
    Result<void, StoreError> insertVideo(const Video &video);
    Result<std::optional<Video>, StoreError> fetchVideo(const QString &id);
    // Most recently opened first.
    Result<std::vector<Video>, StoreError> fetchAllVideos();
    // The four updates change nothing, and report no error, when no row has the id.
    Result<void, StoreError> updateLastPosition(double seconds, const QString &videoId);
    Result<void, StoreError> updateOpenedAt(std::int64_t time, const QString &videoId);
    Result<void, StoreError> updateDuration(double seconds, const QString &videoId);
    Result<void, StoreError> updateBookmark(const QByteArray &bookmark, const QString &videoId);

    Result<void, StoreError> insertNote(const Note &note);
    // In ascending timestampSeconds.
    Result<std::vector<Note>, StoreError> fetchNotes(const QString &videoId);
    // Stamps updatedAt with the current time; the note's other fields stay.
    Result<void, StoreError> updateNoteBody(const QString &noteId, const QString &body);
    Result<bool, StoreError> deleteNote(const QString &noteId);

    // All of the list or none of it. A segment whose videoId names a live session
    // goes with that session's transcript.
    Result<void, StoreError> insertTranscriptSegments(const std::vector<TranscriptSegment> &segments);
    // In ascending startSeconds.
    Result<std::vector<TranscriptSegment>, StoreError> fetchTranscriptSegments(const QString &videoId);
    // The same two inside a read or write that the caller already runs.
    static Result<void, StoreError> insertTranscriptSegments(Connection &db,
                                                             const std::vector<TranscriptSegment> &segments);
    static Result<std::vector<TranscriptSegment>, StoreError> fetchTranscriptSegments(Connection &db,
                                                                                      const QString &videoId);
    Result<void, StoreError> deleteTranscriptSegments(const QString &videoId);
    // The video's stored segments give way to `segments` in one write, so a failed
    // insert keeps the old transcript stored.
    Result<void, StoreError> replaceTranscriptSegments(const QString &videoId,
                                                       const std::vector<TranscriptSegment> &segments);
    Result<bool, StoreError> hasTranscript(const QString &videoId);

    Result<void, StoreError> insertCapturedFrame(const CapturedFrame &frame);
    // In ascending timestampSeconds.
    Result<std::vector<CapturedFrame>, StoreError> fetchCapturedFrames(const QString &videoId);
    // An absent value stores NULL.
    Result<void, StoreError> updateCapturedFrameText(const QString &frameId, const std::optional<QString> &annotation,
                                                     const std::optional<QString> &ocrText);
    Result<bool, StoreError> deleteCapturedFrame(const QString &frameId);

    Result<void, StoreError> insertFormulaCorrection(const FormulaCorrection &correction);
    // Newest first, at most `count`.
    Result<std::vector<FormulaCorrection>, StoreError> fetchRecentFormulaCorrections(int count);

    Result<void, StoreError> insertChatMessage(const ChatMessage &message);
    // In ascending timestampSeconds; messages of one second in the order they were stored.
    Result<std::vector<ChatMessage>, StoreError> fetchChatMessages(const QString &videoId);
    Result<void, StoreError> deleteChatMessages(const QString &videoId);


    // ---- briefs, entities, documents ----

    // Updates the brief with this id, else inserts it. A second brief with another
    // id for the same video is refused (one brief per video) and the first stays.
    Result<void, StoreError> saveBrief(const Brief &brief);
    Result<std::optional<Brief>, StoreError> fetchBrief(const QString &videoId);
    Result<void, StoreError> deleteBrief(const QString &videoId);
    // The video's stored brief rows give way to `brief` in one write, so a failed
    // insert keeps the old brief stored.
    Result<void, StoreError> replaceBrief(const Brief &brief);
    // In the database's order.
    Result<std::vector<Brief>, StoreError> fetchAllBriefs();

    Result<void, StoreError> saveCompiledDocument(const CompiledDocument &document);

    Result<void, StoreError> saveEntity(const Entity &entity);
    // The canonical name compared ignoring ASCII case; aliases are not searched.
    Result<std::optional<Entity>, StoreError> findEntityByName(const QString &name);
    // By canonical name, byte-wise (upper case before lower case).
    Result<std::vector<Entity>, StoreError> fetchAllEntities();
    Result<void, StoreError> insertEntityAppearance(const EntityAppearance &appearance);
    // The video's appearances give way to `appearances` in one write, so a failed
    // insert keeps the old ones stored. Every appearance must belong to `videoId`.
    Result<void, StoreError> replaceEntityAppearances(const QString &videoId,
                                                      const std::vector<EntityAppearance> &appearances);
    // Ordered by videoId.
    Result<std::vector<EntityAppearance>, StoreError> fetchEntityAppearances(const QString &entityId);
    // Moves the source's appearances to the target, adds the source's names the
    // target does not know (ignoring case) to its aliases and deletes the source,
    // all in one transaction. Nothing happens when either entity is missing, or when
    // both ids are the same.
    Result<void, StoreError> mergeEntities(const QString &sourceId, const QString &targetId);
    // Entities with appearances in at least `minimumVideos` distinct videos, the
    // one met in the most videos first.
    Result<std::vector<Entity>, StoreError> fetchCrossVideoEntities(int minimumVideos);

    // Inside a caller's read or write on dbQueue().
    static Result<std::optional<Entity>, StoreError> fetchEntity(Connection &db, const QString &entityId);
    // Every column of the row with the entity's id; NotFound when there is none.
    static Result<void, StoreError> updateEntity(Connection &db, const Entity &entity);

    // ---- live sessions, coverages ----

    // Each takes the connection of a read or write its caller runs, so several can
    // share one transaction; the member forms below run one each. Saves update the
    // row with the record's id and insert the record when there is none; deletes
    // report how many rows went.
    static Result<void, StoreError> saveLiveSession(Connection &db, const LiveSession &session);
    static Result<void, StoreError> insertLiveAlert(Connection &db, const LiveAlert &alert);
    // By timestampSeconds.
    static Result<std::vector<LiveAlert>, StoreError> fetchLiveAlerts(Connection &db, const QString &sessionId);
    static Result<void, StoreError> insertLiveQuote(Connection &db, const LiveQuote &quote);
    // By createdAt.
    static Result<std::vector<LiveQuote>, StoreError> fetchLiveQuotes(Connection &db, const QString &sessionId);
    static Result<std::int64_t, StoreError> deleteLiveQuote(Connection &db, const QString &quoteId);
    static Result<void, StoreError> insertLiveCapture(Connection &db, const LiveCapture &capture);
    // By createdAt.
    static Result<std::vector<LiveCapture>, StoreError> fetchLiveCaptures(Connection &db, const QString &sessionId);
    static Result<std::int64_t, StoreError> deleteLiveCapture(Connection &db, const QString &captureId);

    static Result<void, StoreError> saveCoverageSession(Connection &db, const CoverageSession &coverage);
    // Newest first.
    static Result<std::vector<CoverageSession>, StoreError> fetchAllCoverageSessions(Connection &db);
    // By startedAt.
    static Result<std::vector<LiveSession>, StoreError> fetchCoverageLiveSessions(Connection &db,
                                                                                  const QString &coverageId);
    static Result<void, StoreError> saveCoverageBrief(Connection &db, const CoverageBrief &brief);
    // Newest first.
    static Result<std::vector<CoverageBrief>, StoreError> fetchCoverageBriefs(Connection &db, const QString &coverageId);
    // The rows of every stream of the coverage, merged in creation order.
    static Result<std::vector<LiveQuote>, StoreError> fetchCoverageQuotes(Connection &db, const QString &coverageId);
    static Result<std::vector<LiveCapture>, StoreError> fetchCoverageCaptures(Connection &db, const QString &coverageId);
    static Result<std::vector<LiveAlert>, StoreError> fetchCoverageAlerts(Connection &db, const QString &coverageId);
    // Its briefs go with it; its streams stay, keeping their coverageId.
    static Result<std::int64_t, StoreError> deleteCoverageSession(Connection &db, const QString &coverageId);
    // The coverage's streams; their alerts, quotes, captures and transcripts go with them.
    static Result<std::int64_t, StoreError> deleteCoverageLiveSessions(Connection &db, const QString &coverageId);

    // How many streams and coverages an end was stored for.
    struct LiveRecordsEnded {
        std::int64_t sessions = 0;
        std::int64_t coverages = 0;
    };
    // Ends what a process that is gone left running: every active stream, at its last
    // stored activity (its start, or its newest segment, alert, quote or capture), then
    // every coverage without an end, at the latest of its start, its streams' ends and
    // its briefs.
    static Result<LiveRecordsEnded, StoreError> endLeftoverLiveRecords(Connection &db);
    // The same for one coverage and its active streams.
    static Result<LiveRecordsEnded, StoreError> endCoverageAtLastActivity(Connection &db, const QString &coverageId);

    Result<LiveRecordsEnded, StoreError> endLeftoverLiveRecords();
    Result<void, StoreError> saveLiveSession(const LiveSession &session);
    Result<void, StoreError> insertLiveAlert(const LiveAlert &alert);
    Result<std::vector<LiveAlert>, StoreError> fetchLiveAlerts(const QString &sessionId);
    Result<void, StoreError> insertLiveQuote(const LiveQuote &quote);
    Result<std::vector<LiveQuote>, StoreError> fetchLiveQuotes(const QString &sessionId);
    Result<std::int64_t, StoreError> deleteLiveQuote(const QString &quoteId);
    Result<void, StoreError> insertLiveCapture(const LiveCapture &capture);
    Result<std::vector<LiveCapture>, StoreError> fetchLiveCaptures(const QString &sessionId);
    Result<std::int64_t, StoreError> deleteLiveCapture(const QString &captureId);
    Result<void, StoreError> saveCoverageSession(const CoverageSession &coverage);
    Result<std::vector<CoverageSession>, StoreError> fetchAllCoverageSessions();
    Result<std::vector<LiveSession>, StoreError> fetchCoverageLiveSessions(const QString &coverageId);
    Result<void, StoreError> saveCoverageBrief(const CoverageBrief &brief);
    Result<std::vector<CoverageBrief>, StoreError> fetchCoverageBriefs(const QString &coverageId);
    Result<std::vector<LiveQuote>, StoreError> fetchCoverageQuotes(const QString &coverageId);
    Result<std::vector<LiveCapture>, StoreError> fetchCoverageCaptures(const QString &coverageId);
    Result<std::vector<LiveAlert>, StoreError> fetchCoverageAlerts(const QString &coverageId);
    Result<std::int64_t, StoreError> deleteCoverageSession(const QString &coverageId);


    // ---- playlists ----

    // By sortOrder.
    Result<std::vector<Playlist>, StoreError> fetchAllPlaylists();
    Result<void, StoreError> savePlaylist(const Playlist &playlist);
    // Its items go with it; the videos stay in the library.
    Result<bool, StoreError> deletePlaylist(const QString &playlistId);
    // Appends after the current last item, even when the video is already there.
    Result<void, StoreError> addVideoToPlaylist(const QString &playlistId, const QString &videoId);
    // Removes every item of the video in the playlist; the others keep their positions.
    Result<void, StoreError> removeVideoFromPlaylist(const QString &playlistId, const QString &videoId);
    // One video per item, in item order.
    Result<std::vector<Video>, StoreError> fetchPlaylistVideos(const QString &playlistId);
    // Gives the i-th listed video position i; unlisted items keep theirs.
    Result<void, StoreError> updatePlaylistItemOrder(const QString &playlistId, const std::vector<QString> &videoIds);


    // ---- full-text search ----

    // The text is read with FTS5's query syntax and a "*" appended, so the last
    // word is a prefix; a text that is not a valid query fails with SQLite's error.
    // Hits come best first, all of them.
    Result<std::vector<Note>, StoreError> searchNotes(const QString &text);
    // Searches videos' and live streams' transcripts alike.
    Result<std::vector<TranscriptSegment>, StoreError> searchTranscriptSegments(const QString &text);
    Result<std::vector<LiveQuote>, StoreError> searchLiveQuotes(const QString &text);
    Result<std::vector<LiveAlert>, StoreError> searchLiveAlerts(const QString &text);
    // The title of the video, else of the live session, with this id.
    Result<std::optional<QString>, StoreError> fetchSourceTitle(const QString &id);


private:
    explicit AppDatabase(std::unique_ptr<DatabaseQueue> queue) : m_queue(std::move(queue)) {}

    std::unique_ptr<DatabaseQueue> m_queue;
};

} // namespace quillora
