/*
 * Copies the chosen videos from the opened copy of another library into this application's
 * database, then their capture images into its captures folder. importVideos runs attachAndCopy on
 * the database queue: the copy is attached as src, its schema is checked, and copyRows fills main
 * inside one transaction. Temporary tables hold the chosen ids and the ids new to main, so later
 * statements can tell added rows from those already here. The image names copyRows collects are
 * used after the commit, so a rolled-back import leaves no image files.
 */
#include "export/libraryimport/libraryimporter.h"

#include "base/regularfile.h"
#include "base/storagefolders.h"
#include "export/libraryimport/filecopy.h"
#include "export/safefilename.h"

#include <QDir>
#include <QFile>

namespace quillora::LibraryImporter {
namespace {

// The chosen ids are a foreign database's text: they reach SQL only as bound
// values in this table, never as literals.
constexpr std::string_view selection = "(SELECT id FROM temp.import_selection)";
// Chosen videos that main lacked before the copy; the counts and the bookmark reset go by this
// set.
constexpr std::string_view newVideos = "(SELECT id FROM temp.import_new)";

struct CopiedImage {
    QString name; // the file name in both captures folders
};

struct CopyResult {
    ImportCounts counts;
    std::vector<CopiedImage> images;
};

// Every statement here names src or a temporary table, so none is cached: a
// cached statement would outlive the attachment.
Result<void, StoreError> run(Connection &db, std::string_view sql, const SqlArguments &values = {})
{
    auto statement = db.prepareUncached(sql, values);
    if (!statement)
        return Failure{statement.error()};
    return statement->run();
}

Result<std::int64_t, StoreError> countOf(Connection &db, std::string_view sql)
{
    auto statement = db.prepareUncached(sql);
    if (!statement)
        return Failure{statement.error()};
    auto stepped = statement->step();
    if (!stepped)
        return Failure{stepped.error()};
    return *stepped && !statement->isNull(0) ? statement->columnInt64(0) : 0;
}

// Builds the quoted, comma-separated column names of the table in main, such as "id","title", for
// use on both sides of an INSERT ... SELECT.
Result<std::string, StoreError> columnList(Connection &db, std::string_view table)
{
    auto statement = db.prepareUncached("PRAGMA main.table_info(\"" + std::string(table) + "\")");
    if (!statement)
        return Failure{statement.error()};
    const int name = statement->columnIndex("name");
    std::string columns;
    for (;;) {
        auto stepped = statement->step();
        if (!stepped)
            return Failure{stepped.error()};
        if (!*stepped)
            return columns;
        columns += (columns.empty() ? "\"" : ",\"") + statement->columnText(name).toStdString() + "\"";
    }
}

// Names the columns on both sides, so the two tables may order them differently. OR IGNORE skips a
// row whose key is already in main, so the row here wins over the imported one.
Result<void, StoreError> copyTable(Connection &db, std::string_view table, const std::string &condition)
{
    auto columns = columnList(db, table);
    if (!columns)
        return Failure{columns.error()};
    const std::string name(table);
    return run(db, "INSERT OR IGNORE INTO main." + name + " (" + *columns + ") SELECT " + *columns + " FROM src." + name
                       + " WHERE " + condition);
}

// Every table copied from, and every table a condition reads, must be a table of
// src: a view posing as one would decide what is copied.
Result<bool, StoreError> sourceSchemaIsTables(Connection &db)
{
    std::vector<std::string_view> names = {"videos", "entities", "playlists", "courses"};
    names.insert(names.end(), videoChildTables.begin(), videoChildTables.end());
    for (std::string_view name : names) {
        auto statement = db.prepareUncached("SELECT type FROM src.sqlite_master WHERE name = ?",
                                            {QString::fromUtf8(name.data(), qsizetype(name.size()))});
        if (!statement)
            return Failure{statement.error()};
        auto stepped = statement->step();
        if (!stepped)
            return Failure{stepped.error()};
        if (!*stepped || statement->columnText(0) != QLatin1String("table"))
            return false;
    }
    return true;
}

// Runs inside the caller's transaction and simply returns on failure; the rollback there undoes
// the rows and the temporary tables. The order matters: note what is new, copy parents, copy
// children, rewrite image paths, count, drop the temporary tables.
Result<CopyResult, StoreError> copyRows(Connection &db, const QSet<QString> &ids, const QString &capturesFolder)
{
    for (std::string_view sql : {"CREATE TEMP TABLE import_selection (id TEXT PRIMARY KEY)",
                                 "CREATE TEMP TABLE import_new (id TEXT PRIMARY KEY)",
                                 "CREATE TEMP TABLE import_frames (id TEXT PRIMARY KEY)"}) {
        if (auto made = run(db, sql); !made)
            return Failure{made.error()};
    }
    for (const QString &id : ids) {
        if (auto added = run(db, "INSERT OR IGNORE INTO temp.import_selection (id) VALUES (?)", {id}); !added)
            return Failure{added.error()};
    }
    const std::string in = std::string(selection);
    // Must run before the videos are copied, since afterwards the chosen ids would no longer be
    // missing from main. With A, B and C chosen from src and B already here, import_new gets A and
    // C.
    if (auto found = run(db, "INSERT INTO temp.import_new (id) SELECT id FROM src.videos WHERE id IN " + in
                                 + " AND id NOT IN (SELECT id FROM main.videos)");
        !found)
        return Failure{found.error()};
    // The capture rows this import will add, also those of videos already here.
    if (auto found = run(db, "INSERT INTO temp.import_frames (id) SELECT id FROM src.captured_frames WHERE videoId IN " + in
                                 + " AND id NOT IN (SELECT id FROM main.captured_frames)");
        !found)
        return Failure{found.error()};

    // Rows that the child tables refer to go in first, so a foreign key finds its parent.
    // Entities, playlists and courses come along only when a row of src links them to a chosen
    // video.
    const std::pair<std::string_view, std::string> parents[] = {
        {"videos", "id IN " + in},
        {"entities", "id IN (SELECT entityId FROM src.entity_appearances WHERE videoId IN " + in + ")"},
        {"playlists", "id IN (SELECT playlistId FROM src.playlist_items WHERE videoId IN " + in + ")"},
        {"courses", "id IN (SELECT courseId FROM src.course_lectures WHERE videoId IN " + in + ")"},
    };
    for (const auto &[table, condition] : parents) {
        if (auto copied = copyTable(db, table, condition); !copied)
            return Failure{copied.error()};
    }
    // Filtered by the whole selection, not by import_new, so a video already here still gains
    // child rows it lacks.
    for (std::string_view table : videoChildTables) {
        if (auto copied = copyTable(db, table, "videoId IN " + in); !copied)
            return Failure{copied.error()};
    }

    CopyResult result;
    {
        auto frames = db.prepareUncached(
            "SELECT id, imagePath FROM main.captured_frames WHERE id IN (SELECT id FROM temp.import_frames)");
        if (!frames)
            return Failure{frames.error()};
        // Collected first and written afterwards, so captured_frames isn't updated while the
        // SELECT is still stepping through it.
        std::vector<std::pair<QString, QString>> rebased;
        for (;;) {
            auto stepped = frames->step();
            if (!stepped)
                return Failure{stepped.error()};
            if (!*stepped)
                break;
            const QString old = frames->columnText(1);
            // Each added row gets its path redone for this captures folder, but its image is
            // queued for copying only when the last path component passes as a safe file name.
            rebased.emplace_back(frames->columnText(0), confinedFilePath(old, capturesFolder));
            if (const QString name = lastPathComponent(old); isSafeFileName(name))
                result.images.push_back({name});
        }
        for (const auto &[id, path] : rebased) {
            if (auto updated = run(db, "UPDATE main.captured_frames SET imagePath = ? WHERE id = ?", {path, id}); !updated)
                return Failure{updated.error()};
        }
    }
    const std::string added = std::string(newVideos);
    // Limited to newly added videos, so one that was already here keeps its bookmark.
    if (auto cleared = run(db, "UPDATE main.videos SET bookmark = NULL WHERE id IN " + added); !cleared)
        return Failure{cleared.error()};
    // The counts cover new videos only. If 5 are chosen and 2 were already here, videos is 3, and
    // notes added to those 2 are left out. The third count is the new videos whose path doesn't
    // start with "youtube:".
    auto videos = countOf(db, "SELECT COUNT(*) FROM temp.import_new");
    auto notes = countOf(db, "SELECT COUNT(*) FROM main.notes WHERE videoId IN " + added);
    auto local = countOf(db, "SELECT COUNT(*) FROM main.videos WHERE id IN " + added + " AND filePath NOT LIKE 'youtube:%'");
    if (!videos || !notes || !local)
        return Failure{!videos ? videos.error() : !notes ? notes.error() : local.error()};
    result.counts = {int(*videos), int(*notes), int(*local)};
    // Temporary tables last as long as the connection, so leaving them would make the next
    // import's CREATE TEMP TABLE fail.
    for (std::string_view sql : {"DROP TABLE temp.import_selection", "DROP TABLE temp.import_new", "DROP TABLE temp.import_frames"}) {
        if (auto dropped = run(db, sql); !dropped)
            return Failure{dropped.error()};
    }
    return result;
}

Result<CopyResult, ImportFailure> attachAndCopy(Connection &db, const QString &copyPath, const QSet<QString> &ids,
                                                const QString &capturesFolder)
{
    if (auto attached = run(db, "ATTACH DATABASE ? AS src", {copyPath}); !attached)
        return Failure{attached.error()};
    // Wrapped in a lambda so that every return inside it still reaches the DETACH below; a src
    // left attached would make the next ATTACH fail.
    auto copied = [&]() -> Result<CopyResult, ImportFailure> {
        auto tables = sourceSchemaIsTables(db);
        if (!tables)
            return Failure{tables.error()};
        if (!*tables)
            return Failure{ImportError::NotALibrary};
        if (auto begun = db.executeScript("BEGIN DEFERRED;"); !begun)
            return Failure{begun.error()};
        auto rows = copyRows(db, ids, capturesFolder);
        if (!rows) {
            (void)db.executeScript("ROLLBACK;");
            return Failure{rows.error()};
        }
        // A failed COMMIT can leave the transaction open, for example when the database is busy,
        // so it is rolled back explicitly.
        if (auto committed = db.executeScript("COMMIT;"); !committed) {
            (void)db.executeScript("ROLLBACK;");
            return Failure{committed.error()};
        }
        return std::move(*rows);
    }();
    // After any rollback: SQLite refuses to detach inside a transaction.
    (void)db.executeScript("DETACH DATABASE src;");
    return copied;
}

// Copies an image of the other library, never over a file here. Only a regular
// file directly inside its captures folder is read, and that folder must be a
// real one: through a link, "inside" would mean anywhere.
void copyImage(const QString &fromFolder, const QString &toFolder, const QString &name)
{
    QFile from;
    if (!openRegularFileIn(from, fromFolder, name))
        return;
    QFile to(toFolder + u'/' + name);
    // Created exclusively: an existing file or link here is never replaced or followed.
    if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    // A partial file would look like a finished image and block its name for later copies, as
    // NewOnly refuses existing files.
    if (!copyContents(from, to))
        to.remove();
}

} // namespace

Result<ImportCounts, ImportFailure> importVideos(const QSet<QString> &ids, SourceLibrary &source, AppDatabase &database)
{
    if (ids.isEmpty())
        return ImportCounts{};
    const QString capturesFolder = applicationSupportDirectory() + QStringLiteral("/captures");
    const QString copyPath = source.tempDir + QStringLiteral("/quillora.sqlite");
    auto copied = database.dbQueue().inDatabase([&](Connection &db) -> Result<CopyResult, ImportFailure> {
        const StatementTimeLimit limit(db, source.statementTimeLimit);
        auto rows = attachAndCopy(db, copyPath, ids, capturesFolder);
        // A statement stopped by the limit comes back as a plain store error, so after a failure
        // the limit is asked and TooSlow reported instead.
        if (!rows && limit.ranOut())
            return Failure{ImportError::TooSlow};
        return rows;
    });
    if (!copied)
        return Failure{copied.error()};
    if (!QDir().mkpath(capturesFolder))
        return Failure{ExportError::couldNotSave(capturesFolder, QStringLiteral("The folder could not be created."))};
    for (const CopiedImage &image : copied->images)
        copyImage(source.folder + QStringLiteral("/captures"), capturesFolder, image.name);
    return copied->counts;
}

} // namespace quillora::LibraryImporter
