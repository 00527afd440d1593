/*
 * Builds the database schema as an ordered list of named migrations and pairs some tables with
 * FTS5 full-text indexes. appMigrator registers the steps without touching a database; each step
 * gets a Connection when it runs and returns the result of its SQL. Plain steps are fixed scripts,
 * while steps that need an index call createSynchronizedFts once the table exists. Later steps
 * alter or index tables made by earlier ones, so the order of registration matters.
 */
#include "store/schema.h"

namespace quillora {
namespace {

// The step keeps only the pointer, so the text must outlive the migrator. String literals do; a
// temporary string's buffer would not.
Migrator::Step script(const char *sql)
{
    return [sql](Connection &db) { return db.executeScript(sql); };
}

// The prefix stays outside the quotes: text and streamTitle with "new." give new."text",
// new."streamTitle", which a trigger reads as columns of the new row.
QString joined(const QStringList &items, const QString &prefix)
{
    QStringList out;
    for (const QString &item : items)
        out << prefix + '"' + item + '"';
    return out.join(QStringLiteral(", "));
}

} // namespace

// Creates an index that reads its text from contentTable instead of storing a copy, so the
// triggers must mirror every insert, delete and update. Index entries are tied to rows by rowid,
// not by the text "id". The content table must already exist and have all the named columns. Names
// are only wrapped in quotes, not escaped, so they must contain none.
Result<void, StoreError> createSynchronizedFts(Connection &db, const QString &ftsTable, const QString &contentTable,
                                               const QStringList &columns)
{
    const QString fts = '"' + ftsTable + '"';
    const QString content = '"' + contentTable + '"';
    const QString names = joined(columns, {});
    const QString newValues = joined(columns, QStringLiteral("new."));
    const QString oldValues = joined(columns, QStringLiteral("old."));
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (new.rowid, %3);").arg(fts, names, newValues);
    // FTS5 takes a command through the column named after the table itself. Its 'delete' needs the
    // exact values that were indexed, because the content row has already changed or gone when an
    // AFTER trigger runs; hence the old values.
    const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', old.rowid, %3);")
                                  .arg(fts, names, oldValues);
    // Filled in two rounds: with notes_fts the first leaves "__notes_fts_%2", and arg("ai") then
    // replaces the remaining marker to give "__notes_fts_ai".
    const QString trigger = QStringLiteral("\"__%1_%2\"").arg(ftsTable);
    // The update trigger removes the old entry before adding the new one. The closing 'rebuild'
    // indexes rows that were in the content table before the triggers existed; without it they
    // would not be found by a search.
    const QString sql =
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content=%3);\n").arg(fts, names, '\'' + contentTable + '\'')
        + QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END;\n").arg(trigger.arg("ai"), content, insertNew)
        + QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END;\n").arg(trigger.arg("ad"), content, deleteOld)
        + QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 BEGIN %3 %4 END;\n")
              .arg(trigger.arg("au"), content, deleteOld, insertNew)
        + QStringLiteral("INSERT INTO %1(%1) VALUES ('rebuild');").arg(fts);
    return db.executeScript(sql.toStdString());
}

Migrator appMigrator()
{
    Migrator migrator;

    migrator.registerMigration("v1", [](Connection &db) -> Result<void, StoreError> {
        // The default of 0 applies only when an INSERT omits lastPositionSeconds. A record that
        // lists the field and leaves it absent binds NULL explicitly, and NULL is stored.
        if (auto made = db.executeScript(R"sql(
CREATE TABLE "videos" (
  "id" TEXT PRIMARY KEY,
  "filePath" TEXT NOT NULL,
  "title" TEXT NOT NULL,
  "durationSeconds" DOUBLE NOT NULL,
  "lastPositionSeconds" DOUBLE DEFAULT 0,
  "createdAt" INTEGER NOT NULL,
  "openedAt" INTEGER NOT NULL
);
CREATE TABLE "notes" (
  "id" TEXT PRIMARY KEY,
  "videoId" TEXT NOT NULL REFERENCES "videos" ON DELETE CASCADE,
  "timestampSeconds" DOUBLE NOT NULL,
  "body" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL,
  "updatedAt" INTEGER NOT NULL
);
)sql");
            !made)
            return made;
        return createSynchronizedFts(db, "notes_fts", "notes", {"body"});
    });

    migrator.registerMigration("v2-transcripts", script(R"sql(
CREATE TABLE "transcript_segments" (
  "id" TEXT PRIMARY KEY,
  "videoId" TEXT NOT NULL REFERENCES "videos" ON DELETE CASCADE,
  "startSeconds" DOUBLE NOT NULL,
  "endSeconds" DOUBLE NOT NULL,
  "text" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL
);
)sql"));

    migrator.registerMigration("v2-captures", script(R"sql(
CREATE TABLE "captured_frames" (
  "id" TEXT PRIMARY KEY,
  "videoId" TEXT NOT NULL REFERENCES "videos" ON DELETE CASCADE,
  "timestampSeconds" DOUBLE NOT NULL,
  "imagePath" TEXT NOT NULL,
  "ocrText" TEXT,
  "annotation" TEXT,
  "createdAt" INTEGER NOT NULL
);
)sql"));

    // UNIQUE on videoId allows one brief per video. Saving a brief under a new id for the same
    // video finds no row to update, and the insert then fails on this constraint.
    migrator.registerMigration("v3-briefs", script(R"sql(
CREATE TABLE "briefs" (
  "id" TEXT PRIMARY KEY,
  "videoId" TEXT NOT NULL UNIQUE REFERENCES "videos" ON DELETE CASCADE,
  "overview" TEXT NOT NULL,
  "keyClaims" TEXT NOT NULL,
  "notableQuotes" TEXT NOT NULL,
  "topicMap" TEXT NOT NULL,
  "entities" TEXT NOT NULL,
  "readingList" TEXT NOT NULL,
  "openQuestions" TEXT NOT NULL,
  "crossEpisodeNotes" TEXT,
  "draftNote" TEXT,
  "flashcards" TEXT NOT NULL,
  "followUpQuestions" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL,
  "providerUsed" TEXT NOT NULL
);
)sql"));

    // sourceVideoIds is plain text without a foreign key, so deleting a video leaves these
    // documents unchanged.
    migrator.registerMigration("v4-compiled-docs", script(R"sql(
CREATE TABLE "compiled_documents" (
  "id" TEXT PRIMARY KEY,
  "title" TEXT NOT NULL,
  "scopeQuery" TEXT NOT NULL,
  "bodyMarkdown" TEXT NOT NULL,
  "clusters" TEXT NOT NULL,
  "sourceVideoIds" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL,
  "regeneratedAt" INTEGER,
  "isStale" BOOLEAN NOT NULL DEFAULT 0
);
)sql"));

    // An appearance goes when either its entity or its video is deleted, but the entity itself
    // stays after its last appearance is gone.
    migrator.registerMigration("v5-entities", script(R"sql(
CREATE TABLE "entities" (
  "id" TEXT PRIMARY KEY,
  "canonicalName" TEXT NOT NULL,
  "type" TEXT NOT NULL,
  "aliases" TEXT NOT NULL,
  "enrichment" TEXT,
  "enrichmentCachedAt" INTEGER,
  "createdAt" INTEGER NOT NULL
);
CREATE TABLE "entity_appearances" (
  "id" TEXT PRIMARY KEY,
  "entityId" TEXT NOT NULL REFERENCES "entities" ON DELETE CASCADE,
  "videoId" TEXT NOT NULL REFERENCES "videos" ON DELETE CASCADE,
  "timestampSeconds" DOUBLE,
  "contextSnippet" TEXT
);
)sql"));

    // The lecture counts are ordinary columns that no trigger maintains; code that changes
    // course_lectures must update them itself.
    migrator.registerMigration("v6-courses", script(R"sql(
CREATE TABLE "courses" (
  "id" TEXT PRIMARY KEY,
  "title" TEXT NOT NULL,
  "source" TEXT NOT NULL,
  "sourceURL" TEXT,
  "description" TEXT,
  "lectureCount" INTEGER NOT NULL,
  "completedLectures" INTEGER NOT NULL DEFAULT 0,
  "createdAt" INTEGER NOT NULL
);
CREATE TABLE "course_lectures" (
  "id" TEXT PRIMARY KEY,
  "courseId" TEXT NOT NULL REFERENCES "courses" ON DELETE CASCADE,
  "videoId" TEXT NOT NULL REFERENCES "videos" ON DELETE CASCADE,
  "lectureNumber" INTEGER NOT NULL,
  "title" TEXT NOT NULL,
  "isCompleted" BOOLEAN NOT NULL DEFAULT 0
);
)sql"));

    migrator.registerMigration("v7-live", script(R"sql(
CREATE TABLE "live_sessions" (
  "id" TEXT PRIMARY KEY,
  "title" TEXT NOT NULL,
  "sourceURL" TEXT NOT NULL,
  "state" TEXT NOT NULL,
  "startedAt" INTEGER NOT NULL,
  "endedAt" INTEGER,
  "transcriptSegmentCount" INTEGER NOT NULL DEFAULT 0,
  "alertKeywords" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL
);
CREATE TABLE "live_alerts" (
  "id" TEXT PRIMARY KEY,
  "sessionId" TEXT NOT NULL REFERENCES "live_sessions" ON DELETE CASCADE,
  "keyword" TEXT NOT NULL,
  "matchedText" TEXT NOT NULL,
  "timestampSeconds" DOUBLE NOT NULL,
  "createdAt" INTEGER NOT NULL
);
)sql"));

    // No constraint covers the playlist and video pair, so one video can appear in a playlist more
    // than once.
    migrator.registerMigration("v8-playlists", script(R"sql(
CREATE TABLE "playlists" (
  "id" TEXT PRIMARY KEY,
  "name" TEXT NOT NULL,
  "description" TEXT,
  "youtubePlaylistId" TEXT,
  "sortOrder" INTEGER NOT NULL DEFAULT 0,
  "createdAt" INTEGER NOT NULL
);
CREATE TABLE "playlist_items" (
  "id" TEXT PRIMARY KEY,
  "playlistId" TEXT NOT NULL REFERENCES "playlists" ON DELETE CASCADE,
  "videoId" TEXT NOT NULL REFERENCES "videos" ON DELETE CASCADE,
  "sortOrder" INTEGER NOT NULL
);
)sql"));

    // videoId is optional and references nothing, so a correction outlives the video it names.
    migrator.registerMigration("v9-formula-corrections", script(R"sql(
CREATE TABLE "formula_corrections" (
  "id" TEXT PRIMARY KEY,
  "ocrText" TEXT,
  "aiOutput" TEXT,
  "userCorrected" TEXT NOT NULL,
  "videoId" TEXT,
  "createdAt" INTEGER NOT NULL
);
)sql"));

    migrator.registerMigration("v10-live-quotes", script(R"sql(
CREATE TABLE "live_quotes" (
  "id" TEXT PRIMARY KEY,
  "sessionId" TEXT NOT NULL REFERENCES "live_sessions" ON DELETE CASCADE,
  "text" TEXT NOT NULL,
  "startTimestamp" DOUBLE NOT NULL,
  "endTimestamp" DOUBLE NOT NULL,
  "streamTitle" TEXT NOT NULL,
  "sourceURL" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL
);
)sql"));

    migrator.registerMigration("v11-live-captures", script(R"sql(
CREATE TABLE "live_captures" (
  "id" TEXT PRIMARY KEY,
  "sessionId" TEXT NOT NULL REFERENCES "live_sessions" ON DELETE CASCADE,
  "imagePath" TEXT NOT NULL,
  "timestampSeconds" DOUBLE NOT NULL,
  "streamTitle" TEXT NOT NULL,
  "sourceURL" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL
);
)sql"));

    // Existing live sessions get NULL in the new column. It has no foreign key, so deleting a
    // coverage session leaves its id behind in live_sessions, whereas the briefs of the next step
    // are deleted with it.
    migrator.registerMigration("v12-coverage-sessions", script(R"sql(
CREATE TABLE "coverage_sessions" (
  "id" TEXT PRIMARY KEY,
  "name" TEXT NOT NULL,
  "startedAt" INTEGER NOT NULL,
  "endedAt" INTEGER,
  "createdAt" INTEGER NOT NULL
);
ALTER TABLE "live_sessions" ADD COLUMN "coverageId" TEXT;
)sql"));

    migrator.registerMigration("v13-coverage-briefs", script(R"sql(
CREATE TABLE "coverage_briefs" (
  "id" TEXT PRIMARY KEY,
  "coverageId" TEXT NOT NULL REFERENCES "coverage_sessions" ON DELETE CASCADE,
  "bodyMarkdown" TEXT NOT NULL,
  "providerUsed" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL
);
)sql"));

    // Needs the tables from v2-transcripts, v10-live-quotes and v7-live. They may already hold
    // rows, which the rebuild in createSynchronizedFts picks up. The first failure ends the step.
    migrator.registerMigration("v14-live-fts", [](Connection &db) -> Result<void, StoreError> {
        if (auto made = createSynchronizedFts(db, "transcript_segments_fts", "transcript_segments", {"text"}); !made)
            return made;
        if (auto made = createSynchronizedFts(db, "live_quotes_fts", "live_quotes", {"text", "streamTitle"}); !made)
            return made;
        return createSynchronizedFts(db, "live_alerts_fts", "live_alerts", {"matchedText", "keyword"});
    });

    migrator.registerMigration("v15-video-bookmarks", script(R"sql(
ALTER TABLE "videos" ADD COLUMN "bookmark" BLOB;
)sql"));

    // The index leads with videoId, so one video's messages can be read in time order without a
    // separate sort.
    migrator.registerMigration("v16-chat-messages", script(R"sql(
CREATE TABLE "chat_messages" (
  "id" TEXT PRIMARY KEY,
  "videoId" TEXT NOT NULL REFERENCES "videos" ON DELETE CASCADE,
  "role" TEXT NOT NULL,
  "text" TEXT NOT NULL,
  "timestampSeconds" INTEGER NOT NULL
);
CREATE INDEX "idx_chat_messages_videoId" ON "chat_messages"("videoId", "timestampSeconds");
)sql"));

    // A live stream's transcript cannot live in "transcript_segments", whose videoId
    // must name a video; it gets a table of the same columns that references the
    // stream's session instead, searched like the other.
    migrator.registerMigration("v17-live-transcripts", [](Connection &db) -> Result<void, StoreError> {
        // Here videoId holds a live session's id, so anything that selects or deletes by that
        // column must pass the session id.
        if (auto made = db.executeScript(R"sql(
CREATE TABLE "live_transcript_segments" (
  "id" TEXT PRIMARY KEY,
  "videoId" TEXT NOT NULL REFERENCES "live_sessions" ON DELETE CASCADE,
  "startSeconds" DOUBLE NOT NULL,
  "endSeconds" DOUBLE NOT NULL,
  "text" TEXT NOT NULL,
  "createdAt" INTEGER NOT NULL
);
)sql");
            !made)
            return made;
        return createSynchronizedFts(db, "live_transcript_segments_fts", "live_transcript_segments", {"text"});
    });

    return migrator;
}

} // namespace quillora
