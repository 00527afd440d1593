#include "export/libraryimport/libraryimporter.h"

#include "export/failuredescription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace quillora::LibraryImporter {
namespace {

const QString databaseName = QStringLiteral("quillora.sqlite");

// The data folder under the chosen one, from the deepest layout to the folder itself.
std::optional<QString> findDataFolder(const QString &folder)
{
    const QString candidates[] = {
        folder + QStringLiteral("/Data/Library/Application Support/Quillora"),
        folder + QStringLiteral("/Library/Application Support/Quillora"),
        folder + QStringLiteral("/Application Support/Quillora"),
        folder + QStringLiteral("/Quillora"),
        folder,
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate + u'/' + databaseName).isFile())
            return QDir::cleanPath(candidate);
    }
    return std::nullopt;
}

} // namespace

QString description(ImportError error)
{
    switch (error) {
    case ImportError::NotALibrary:
        return QStringLiteral("No Quillora library found there. In the list, click “Quillora” (the library copied from "
                              "another computer) and choose Import.");
    }
    return {};
}

QString description(const ImportFailure &failure) { return describeFailure(failure); }

void SourceLibrary::close()
{
    db.reset();
    if (!tempDir.isEmpty())
        QDir(tempDir).removeRecursively();
}

QString containersFolder()
{
    // The account's home, not whatever HOME says.
    if (const passwd *user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir)
        return QFile::decodeName(user->pw_dir);
    return QDir::homePath();
}

std::optional<QString> chooseFolder(const FolderDialog &dialog)
{
    return dialog({containersFolder(), QStringLiteral("Click “Quillora” in the list, then choose Import."),
                   QStringLiteral("Import")});
}

Result<std::shared_ptr<SourceLibrary>, ImportFailure> open(const QString &folder)
{
    const auto dataFolder = findDataFolder(folder);
    if (!dataFolder)
        return Failure{ImportError::NotALibrary};

    auto source = std::make_shared<SourceLibrary>();
    source->folder = *dataFolder;
    source->tempDir = QDir::tempPath() + QStringLiteral("/quillora-import-")
                      + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    auto fail = [&](ImportFailure failure) -> Result<std::shared_ptr<SourceLibrary>, ImportFailure> {
        source->close();
        return Failure{std::move(failure)};
    };
    if (!QDir().mkpath(source->tempDir))
        return fail(ExportError::couldNotSave(source->tempDir, QStringLiteral("The folder could not be created.")));
    for (const QString suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString from = *dataFolder + u'/' + databaseName + suffix;
        if (suffix.size() && !QFileInfo::exists(from))
            continue;
        QFile file(from);
        if (!file.copy(source->tempDir + u'/' + databaseName + suffix))
            return fail(ExportError::couldNotSave(source->tempDir + u'/' + databaseName + suffix, file.errorString()));
    }
    auto queue = DatabaseQueue::open(source->tempDir + u'/' + databaseName);
    if (!queue)
        return fail(queue.error());
    source->db = std::move(*queue);
    if (auto migrated = AppDatabase::migrator().migrate(*source->db); !migrated)
        return fail(migrated.error());
    return source;
}

Result<std::vector<SourceVideo>, StoreError> listVideos(SourceLibrary &source)
{
    return source.db->read([](Connection &db) -> Result<std::vector<SourceVideo>, StoreError> {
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
            if (!statement->isNull(3))
                video.openedAt = QDateTime::fromSecsSinceEpoch(statement->columnInt64(3), Qt::UTC);
            video.noteCount = int(statement->columnInt64(4));
            video.hasTranscript = statement->columnInt64(5) != 0;
            videos.push_back(std::move(video));
        }
    });
}

} // namespace quillora::LibraryImporter
