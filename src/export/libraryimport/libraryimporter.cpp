/*
 * Opens another library for import and lists its videos without running SQL on the original files.
 * open finds the data folder, copies the database and its journals into a private temporary
 * folder, drops the copy's triggers and views, and migrates it to this application's schema. The
 * resulting SourceLibrary carries the connection, its time limit and the folder names through
 * listing and import. Its close must come last, as it deletes the copy; open calls it itself when
 * a later step fails.
 */
#include "export/libraryimport/libraryimporter.h"

#include "base/regularfile.h"
#include "export/failuredescription.h"
#include "export/libraryimport/filecopy.h"
#include "export/temporaryfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillora::LibraryImporter {
namespace {

const QString databaseName = QStringLiteral("quillora.sqlite");

// The data folder under the chosen one, from the deepest layout to the folder itself.
std::optional<QString> findDataFolder(const QString &folder)
{
    // The first match wins. If the chosen folder holds Library/Application
    // Support/Quillora/quillora.sqlite, that inner folder is returned even when a quillora.sqlite
    // also lies directly in the chosen one.
    const QString candidates[] = {
        folder + QStringLiteral("/Data/Library/Application Support/Quillora"),
        folder + QStringLiteral("/Library/Application Support/Quillora"),
        folder + QStringLiteral("/Application Support/Quillora"),
        folder + QStringLiteral("/Quillora"),
        folder,
    };
    for (const QString &candidate : candidates) {
        if (isRegularFile(candidate + u'/' + databaseName))
            return QDir::cleanPath(candidate);
    }
    return std::nullopt;
}

// Copies one of the other library's database files into the private folder,
// readable by its owner alone.
Result<void, ImportFailure> copyDatabaseFile(const QString &from, const QString &to)
{
    QFile source;
    if (!openRegularFile(source, from))
        return Failure{ExportError::couldNotOpen(from, QStringLiteral("It isn’t a regular file that can be read."))};
    QFile copy(to);
    // The order counts: NewOnly refuses an existing file, and the permissions are narrowed before
    // the first byte is written.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !copyContents(source, copy))
        return Failure{ExportError::couldNotSave(to, copy.errorString())};
    return {};
}

// Quotes a name as an SQL identifier, since DROP can't take it as a bound value. Inner quotes are
// doubled: a"b becomes "a""b".
QString quotedName(QString name)
{
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The statements that drop every trigger and view of the copy, triggers first.
Result<std::vector<std::string>, StoreError> dropStatements(Connection &db)
{
    // The comparison gives 0 for triggers and 1 for views. Dropping a view also drops its
    // triggers, so with views first a later DROP TRIGGER could name one that is gone.
    auto statement = db.prepareUncached(
        "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY type = 'view'");
    if (!statement)
        return Failure{statement.error()};
    std::vector<std::string> drops;
    for (;;) {
        auto stepped = statement->step();
        if (!stepped)
            return Failure{stepped.error()};
        if (!*stepped)
            return drops;
        drops.push_back(("DROP " + statement->columnText(0).toUpper() + u' ' + quotedName(statement->columnText(1)) + u';')
                            .toStdString());
    }
}

// Drops every trigger and view of the copy: they are the other library's code,
// which could run without end, or plant rows while the copy is migrated.
Result<void, StoreError> dropTriggersAndViews(Connection &db)
{
    // The whole list is read before the first drop, so the schema doesn't change under the
    // statement reading it.
    auto drops = dropStatements(db);
    if (!drops)
        return Failure{drops.error()};
    for (const std::string &drop : *drops) {
        if (auto dropped = db.executeScript(drop); !dropped)
            return dropped;
    }
    return {};
}

// The failure of a step on the copy: the import's own when the time limit stopped it.
ImportFailure stepFailure(const SourceLibrary &source, const StoreError &error)
{
    // A statement stopped by the limit fails with an ordinary store error, so the limit itself is
    // asked. Before the limit exists, the error passes through.
    if (source.copyTimeLimit && source.copyTimeLimit->ranOut())
        return ImportError::TooSlow;
    return error;
}

} // namespace

QString description(ImportError error)
{
    switch (error) {
    case ImportError::NotALibrary:
        return QStringLiteral("No Quillora library found there. In the list, click “Quillora” (the library copied from "
                              "another computer) and choose Import.");
    case ImportError::TooSlow:
        return QStringLiteral("Reading that library took too long, so nothing was imported. It may be damaged.");
    }
    return {};
}

QString description(const ImportFailure &failure) { return describeFailure(failure); }

// The limit was set on the connection, so it goes first; the connection then closes before its
// files are deleted.
void SourceLibrary::close()
{
    copyTimeLimit.reset();
    db.reset();
    // Without this check an empty path would mean the current directory, and that would be
    // deleted.
    if (!tempDir.isEmpty())
        QDir(tempDir).removeRecursively();
}

QString containersFolder()
{
    // HOME, as every other file dialog of the desktop starts there: it can differ
    // from the account's home in the password database (sandboxes, test runs).
    return QDir::homePath();
}

std::optional<QString> chooseFolder(const FolderDialog &dialog)
{
    return dialog({containersFolder(), QStringLiteral("Click “Quillora” in the list, then choose Import."),
                   QStringLiteral("Import")});
}

Result<std::shared_ptr<SourceLibrary>, ImportFailure> open(const QString &folder,
                                                           std::chrono::milliseconds statementTimeLimit)
{
    const auto dataFolder = findDataFolder(folder);
    if (!dataFolder)
        return Failure{ImportError::NotALibrary};

    auto source = std::make_shared<SourceLibrary>();
    source->folder = *dataFolder;
    source->statementTimeLimit = statementTimeLimit;
    // Used for each failure once source exists, so a half-built copy and its folder don't outlive
    // the call.
    auto fail = [&](ImportFailure failure) -> Result<std::shared_ptr<SourceLibrary>, ImportFailure> {
        source->close();
        return Failure{std::move(failure)};
    };
    const auto tempDir = TemporaryFolders::create(TemporaryFolders::libraryCopyPrefix);
    if (!tempDir)
        return fail(ExportError::couldNotSave(QDir::tempPath() + u'/' + QLatin1String(TemporaryFolders::libraryCopyPrefix),
                                              QStringLiteral("The folder could not be created.")));
    source->tempDir = *tempDir;
    // The empty suffix is the database itself, which has to copy. The -wal file can hold committed
    // changes not yet in the main file, so it goes along under the matching name for SQLite to
    // find.
    for (const QString suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString from = *dataFolder + u'/' + databaseName + suffix;
        // A journal that is missing, or a link, FIFO or device in its place, is none.
        if (suffix.size() && !isRegularFile(from))
            continue;
        if (auto copied = copyDatabaseFile(from, source->tempDir + u'/' + databaseName + suffix); !copied)
            return fail(copied.error());
    }
    auto queue = DatabaseQueue::open(source->tempDir + u'/' + databaseName);
    if (!queue)
        return fail(queue.error());
    source->db = std::move(*queue);
    // Set before the first statement reads the other library's data, and kept in the source so
    // that listVideos is covered too.
    source->db->inDatabase(
        [&](Connection &db) { source->copyTimeLimit = std::make_unique<StatementTimeLimit>(db, statementTimeLimit); });
    if (auto dropped = source->db->inDatabase(dropTriggersAndViews); !dropped)
        return fail(stepFailure(*source, dropped.error()));
    // Brings an older copy up to the current schema, which listVideos and the later copying by
    // column name rely on.
    if (auto migrated = AppDatabase::migrator().migrate(*source->db); !migrated)
        return fail(stepFailure(*source, migrated.error()));
    return source;
}

Result<std::vector<SourceVideo>, ImportFailure> listVideos(SourceLibrary &source)
{
    auto listed = source.db->read([](Connection &db) -> Result<std::vector<SourceVideo>, StoreError> {
        // Newest first; SQLite sorts NULL below any value, so videos without an openedAt come
        // last.
        auto statement = db.prepare(
            "SELECT v.id, v.title, v.filePath, v.openedAt,\n"
            "       (SELECT COUNT(*) FROM notes n WHERE n.videoId = v.id) AS noteCount,\n"
            "       EXISTS (SELECT 1 FROM transcript_segments t WHERE t.videoId = v.id) AS hasTranscript\n"
            "FROM videos v\n"
            "ORDER BY v.openedAt DESC");
        if (!statement)
            return Failure{statement.error()};
        std::vector<SourceVideo> videos;
        for (;;) {
            auto stepped = statement->step();
            if (!stepped)
                return Failure{stepped.error()};
            if (!*stepped)
                return videos;
            SourceVideo video;
            video.id = statement->columnText(0);
            video.title = statement->columnText(1);
            video.isYouTube = statement->columnText(2).startsWith(QLatin1String("youtube:"));
            // A NULL time leaves openedAt at its default instead of turning into 1970.
            if (!statement->isNull(3))
                video.openedAt = QDateTime::fromSecsSinceEpoch(statement->columnInt64(3), Qt::UTC);
            video.noteCount = int(statement->columnInt64(4));
            video.hasTranscript = statement->columnInt64(5) != 0;
            videos.push_back(std::move(video));
        }
    });
    if (!listed)
        return Failure{stepFailure(source, listed.error())};
    return std::move(*listed);
}

} // namespace quillora::LibraryImporter
