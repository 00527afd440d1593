/*
 * Reads the rows of the chosen videos from the store, turns them into a JSON manifest and writes
 * it to one file with the capture images and, when asked, the recordings. exportPack drives the
 * work: gatherTables collects rows and image paths in one read, baseManifest wraps them, and then
 * either writeVersion1 embeds the images as Base64 or writeVersion2 sets images and recordings
 * beside the manifest in an archive. File paths come from store rows, so they are checked against
 * their folder before a file is packed. Both writers add the version and their own file map, then
 * hold the finished text against the limits before they write.
 */
#include "export/pack/packexport.h"

#include "base/storagefolders.h"
#include "export/pack/packarchive.h"
#include "export/pack/packcompression.h"
#include "export/pack/packjson.h"
#include "export/pack/packlimits.h"
#include "export/pack/packvalue.h"
#include "export/recordingsfolder.h"
#include "export/safefilename.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quillora::QuilloraPack {
namespace {

// The marks of an IN list without its parentheses: a count of 3 gives "?,?,?". The caller must
// bind exactly as many values, in the same order.
std::string placeholders(qsizetype count)
{
    std::string text;
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

std::vector<SqlValue> idArguments(const QStringList &ids)
{
    std::vector<SqlValue> values;
    values.reserve(std::size_t(ids.size()));
    for (const QString &id : ids)
        values.emplace_back(id);
    return values;
}

// A capture image that may go into a pack: its canonical path, when that lies
// inside the captures folder. Rows can come from packs and other libraries, and
// an imagePath elsewhere would carry any of the user's files into a pack they share.
std::optional<QString> packableCapture(const QString &imagePath, const QString &capturesFolder)
{
    // The canonical path has its links resolved, so a link inside the captures folder that points
    // elsewhere fails the prefix test. It is empty when the file does not exist.
    const QString canonical = QFileInfo(imagePath).canonicalFilePath();
    // An empty folder has to be refused first, or the prefix would be "/" and match every absolute
    // Unix path. The added slash keeps a sibling such as "captures-old" from passing as
    // "captures".
    if (canonical.isEmpty() || capturesFolder.isEmpty() || !canonical.startsWith(capturesFolder + u'/'))
        return std::nullopt;
    return canonical;
}

struct PackableCapture {
    QString name; // the member name after "captures/"
    QString path; // where its bytes are read
};

// The capture images to pack under their file names; a later image with the same
// name replaces an earlier one, as the format says.
std::vector<PackableCapture> packableCaptures(const QStringList &imagePaths)
{
    // Canonical like the image paths, since the two are compared as text. Without a captures
    // folder this is empty and no image is packed.
    const QString folder = QFileInfo(applicationSupportDirectory() + QStringLiteral("/captures")).canonicalFilePath();
    std::vector<PackableCapture> captures;
    for (const QString &imagePath : imagePaths) {
        // The name comes from the stored path, not the resolved one, so it stays the name that the
        // row's imagePath ends with.
        const QString name = QFileInfo(imagePath).fileName();
        const auto path = packableCapture(imagePath, folder);
        if (!path || !isSafeFileName(name))
            continue;
        // Names must be unique because they become keys of the files object or member names of the
        // archive. The replaced entry keeps its place in the list; only its path changes.
        const auto same = std::find_if(captures.begin(), captures.end(), [&](const auto &c) { return c.name == name; });
        if (same != captures.end())
            same->path = *path;
        else
            captures.push_back({name, *path});
    }
    return captures;
}

nlohmann::json baseManifest(const GatheredTables &gathered)
{
    // The version is left out here, as the writer that is chosen later sets it along with "files"
    // or "media".
    return nlohmann::json{
        {"format", std::string(format)},
        {"createdAt", QDateTime::currentSecsSinceEpoch()},
        {"appVersion", QCoreApplication::applicationVersion().toStdString()},
        {"title", gathered.title.toStdString()},
        {"tables", gathered.tables},
    };
}

// Whether the images fit a version 1 manifest as Base64 strings beside the rest
// of it (`otherBytes`, the manifest's text without them); when they do not, they
// travel as files of a version 2 archive. Counted generously: a name's bytes
// could each be escaped as six.
bool capturesFitVersion1(const std::vector<PackableCapture> &captures, std::int64_t otherBytes)
{
    std::int64_t total = otherBytes;
    for (const PackableCapture &capture : captures) {
        // Base64 turns each started group of three bytes into four characters, and two quotes
        // surround the string: 10 bytes give (10 + 2) / 3 * 4 + 2 = 18.
        const std::int64_t base64 = (QFileInfo(capture.path).size() + 2) / 3 * 4 + 2;
        // A single string has its own limit, so one big image rules out version 1 even when the
        // total would fit.
        if (base64 > PackLimits::maxTokenBytes)
            return false;
        // The 16 leaves room for what surrounds each entry, such as the "captures/" prefix and the
        // punctuation.
        total += base64 + 6 * capture.name.toUtf8().size() + 16;
    }
    return total <= PackLimits::maxManifestBytes;
}

Result<void, PackFailure> writeVersion1(nlohmann::json manifest, const std::vector<PackableCapture> &captures,
                                        const QString &destination)
{
    nlohmann::json files = nlohmann::json::object();
    for (const PackableCapture &capture : captures) {
        QFile image(capture.path);
        // An image that cannot be opened or read to its end is left out, and the export goes on.
        // Its row in the tables is still packed.
        if (!image.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = image.readAll();
        if (image.error() != QFileDevice::NoError)
            continue;
        files["captures/" + capture.name.toStdString()] = toBase64(bytes);
    }
    manifest["version"] = version1;
    manifest["files"] = std::move(files);
    const std::string text = dumpManifest(manifest);
    // The text now holds everything, so the JSON tree with its Base64 strings is released before
    // compression needs memory of its own.
    manifest = nullptr;
    // capturesFitVersion1 only estimated the size from file sizes; this checks the text that is
    // really written.
    if (!isWithinLimits(text))
        return Failure{PackError::TooLarge};
    // fromRawData does not copy, so `text` must stay alive and unchanged until compress returns.
    const auto compressed = PackCompression::compress(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    if (!compressed)
        return Failure{ExportError::couldNotSave(destination, QStringLiteral("The pack could not be compressed."))};
    // QSaveFile writes to a temporary file and puts it at the destination in commit(). On an
    // earlier return the temporary file is dropped, and an existing pack stays as it was.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly) || out.write(*compressed) != compressed->size() || !out.commit())
        return Failure{ExportError::couldNotSave(destination, out.errorString())};
    return {};
}

// Whether each file is within what a reader takes of a capture or a recording.
bool filesFitLimits(const std::vector<PackableCapture> &captures, const std::vector<Recording> &recordings)
{
    for (const PackableCapture &capture : captures) {
        if (QFileInfo(capture.path).size() > PackLimits::maxCaptureBytes)
            return false;
    }
    for (const Recording &recording : recordings) {
        if (QFileInfo(recording.path).size() > PackLimits::maxRecordingBytes)
            return false;
    }
    return true;
}

// The archive's members come from where they are; nothing is staged or copied.
Result<void, PackFailure> writeVersion2(nlohmann::json manifest, const std::vector<PackableCapture> &captures,
                                        const std::vector<Recording> &recordings, const QString &destination)
{
    // Checked before the archive is begun, so a file that is too large costs no long write.
    if (!filesFitLimits(captures, recordings))
        return Failure{PackError::TooLarge};
    std::vector<PackArchive::Member> members;
    // Both folders are listed even when nothing goes into them.
    members.push_back(PackArchive::Member::directory(QStringLiteral("captures")));
    members.push_back(PackArchive::Member::directory(QStringLiteral("media")));
    for (const PackableCapture &capture : captures)
        members.push_back(PackArchive::Member::fromFile("captures/" + capture.name, capture.path, true));
    nlohmann::json media = nlohmann::json::object();
    int n = 0;
    for (const Recording &recording : recordings) {
        // The running number keeps member names apart: two recordings called talk.m4a become
        // "media/0-talk.m4a" and "media/1-talk.m4a". The import cuts the number off again at the
        // first dash, so the dash is part of the format.
        const QString member = QStringLiteral("media/%1-%2").arg(n++).arg(QFileInfo(recording.path).fileName());
        // This map is what ties a recording to its video; the import looks up the member by video
        // id.
        media[recording.videoId.toStdString()] = member.toStdString();
        members.push_back(PackArchive::Member::fromFile(member, recording.path, false));
    }
    manifest["version"] = version2;
    manifest["media"] = std::move(media);
    const std::string text = dumpManifest(manifest);
    if (!isWithinLimits(text))
        return Failure{PackError::TooLarge};
    // The manifest can only be written out once the media map is complete, yet it goes to the
    // front of the archive, ahead of the folders and files.
    members.insert(members.begin(), PackArchive::Member::fromBytes(QStringLiteral("pack.json"),
                                                                   QByteArray(text.data(), qsizetype(text.size()))));
    if (auto written = PackArchive::writeArchive(destination, members); !written)
        return Failure{written.error()};
    return {};
}

} // namespace

Result<nlohmann::json, StoreError> fetchRowDictionaries(Connection &db, std::string_view table, const std::string &sql,
                                                        const SqlArguments &arguments)
{
    auto statement = db.prepare(sql, arguments);
    if (!statement)
        return Failure{statement.error()};
    // The columns to keep are settled once, by index, before the first step; every row then reads
    // the same set.
    std::vector<std::pair<int, std::string>> columns;
    for (int i = 0; i < statement->columnCount(); ++i) {
        std::string name = statement->columnName(i).toStdString();
        if (!isExcludedColumn(table, name))
            columns.emplace_back(i, std::move(name));
    }
    nlohmann::json rows = nlohmann::json::array();
    for (;;) {
        auto stepped = statement->step();
        if (!stepped)
            return Failure{stepped.error()};
        // A step without a row is the end. A query that matches nothing gives an empty array, not
        // an error.
        if (!*stepped)
            return rows;
        nlohmann::json row = nlohmann::json::object();
        for (const auto &[index, name] : columns)
            row[name] = encodeColumn(*statement, index);
        rows.push_back(std::move(row));
    }
}

Result<std::vector<QString>, StoreError> fetchPlaylistVideoIds(Connection &db, const QString &playlistId)
{
    // The query asks for no order, so callers must not take the result for the playlist's order.
    return db.fetchStrings("SELECT videoId FROM playlist_items WHERE playlistId = ?", {playlistId});
}

Result<GatheredTables, StoreError> gatherTables(Connection &db, const QStringList &ids,
                                                const std::optional<QString> &playlistId)
{
    GatheredTables gathered;
    // The same list text and arguments serve every query below that filters by video alone, so
    // each of those statements must contain the list exactly once.
    const std::string in = "(" + placeholders(ids.size()) + ")";
    const SqlArguments arguments(idArguments(ids));
    // Runs one query and stores its rows under the table's name, which is also the name the import
    // looks for. The table name decides which columns are left out.
    auto fill = [&](std::string_view table, const std::string &sql, const SqlArguments &values) -> Result<void, StoreError> {
        auto rows = fetchRowDictionaries(db, table, sql, values);
        if (!rows)
            return Failure{rows.error()};
        gathered.tables[std::string(table)] = std::move(*rows);
        return {};
    };

    if (auto done = fill("videos", "SELECT * FROM videos WHERE id IN " + in, arguments); !done)
        return Failure{done.error()};
    for (std::string_view table : perVideoTables) {
        if (auto done = fill(table, "SELECT * FROM " + std::string(table) + " WHERE videoId IN " + in, arguments); !done)
            return Failure{done.error()};
    }
    // Entities and courses have no video of their own. They are reached through the rows that link
    // them to the chosen videos, so the pack holds what those rows point to and nothing else.
    if (auto done = fill("entities",
                         "SELECT * FROM entities WHERE id IN (SELECT entityId FROM entity_appearances WHERE videoId IN "
                             + in + ")",
                         arguments);
        !done)
        return Failure{done.error()};
    if (auto done = fill("courses",
                         "SELECT * FROM courses WHERE id IN (SELECT courseId FROM course_lectures WHERE videoId IN " + in
                             + ")",
                         arguments);
        !done)
        return Failure{done.error()};

    if (playlistId) {
        if (auto done = fill("playlists", "SELECT * FROM playlists WHERE id = ?", {*playlistId}); !done)
            return Failure{done.error()};
        // The playlist id is bound first because its mark stands before the list in the SQL.
        // Entries for videos outside the export are not packed.
        std::vector<SqlValue> itemArguments{*playlistId};
        for (const QString &id : ids)
            itemArguments.emplace_back(id);
        if (auto done = fill("playlist_items", "SELECT * FROM playlist_items WHERE playlistId = ? AND videoId IN " + in,
                             SqlArguments(std::move(itemArguments)));
            !done)
            return Failure{done.error()};
        auto names = db.fetchStrings("SELECT name FROM playlists WHERE id = ?", {*playlistId});
        if (!names)
            return Failure{names.error()};
        if (!names->empty())
            gathered.title = names->front();
    } else if (ids.size() == 1) {
        auto titles = db.fetchStrings("SELECT title FROM videos WHERE id = ?", {ids.front()});
        if (!titles)
            return Failure{titles.error()};
        if (!titles->empty())
            gathered.title = titles->front();
    }

    auto paths = db.fetchStrings("SELECT imagePath FROM captured_frames WHERE videoId IN " + in, arguments);
    if (!paths)
        return Failure{paths.error()};
    for (QString &path : *paths)
        gathered.capturePaths << std::move(path);
    return gathered;
}

std::vector<Recording> recordingsForExport(const QSet<QString> &videoIds, AppDatabase &database)
{
    if (videoIds.isEmpty())
        return {};
    const QStringList ids(videoIds.begin(), videoIds.end());
    auto rows = database.dbQueue().read([&](Connection &db) -> Result<std::vector<Recording>, StoreError> {
        auto statement = db.prepare("SELECT id, filePath FROM videos WHERE id IN (" + placeholders(ids.size()) + ")",
                                    SqlArguments(idArguments(ids)));
        if (!statement)
            return Failure{statement.error()};
        std::vector<Recording> found;
        for (;;) {
            auto stepped = statement->step();
            if (!stepped)
                return Failure{stepped.error()};
            if (!*stepped)
                return found;
            found.push_back({statement->columnText(0), statement->columnText(1)});
        }
    });
    std::vector<Recording> recordings;
    // A failed read becomes an empty list, so the export then goes on without recordings.
    for (const Recording &row : rows.valueOr({})) {
        const QString path = QDir::cleanPath(QFileInfo(row.path).absoluteFilePath());
        // The stored path alone proves nothing: it may lie outside the recordings folder, or the
        // file may be gone or be a folder. Such videos are passed over and only their rows are
        // packed.
        if (!row.path.isEmpty() && isInRecordingsFolder(row.path) && QFileInfo(path).isFile())
            recordings.push_back({row.videoId, path});
    }
    return recordings;
}

std::int64_t recordingsByteCount(const QSet<QString> &videoIds, AppDatabase &database)
{
    std::int64_t total = 0;
    // Uses the same selection as exportPack, so videos without a packable recording add nothing.
    // An empty set or a store error gives 0.
    for (const Recording &recording : recordingsForExport(videoIds, database))
        total += QFileInfo(recording.path).size();
    return total;
}

Result<void, PackFailure> exportPack(const QSet<QString> &videoIds, const std::optional<QString> &playlistId,
                                     const QString &destination, bool includeRecordings, AppDatabase &database)
{
    if (videoIds.isEmpty())
        return Failure{PackError::NothingToExport};
    const QStringList ids(videoIds.begin(), videoIds.end());
    // One read covers all the tables; the recordings are looked up in a second read further down.
    auto gathered = database.dbQueue().read([&](Connection &db) { return gatherTables(db, ids, playlistId); });
    if (!gathered)
        return Failure{gathered.error()};
    nlohmann::json manifest = baseManifest(*gathered);
    // The manifest has its own copy of the tables, so this one is released. The capture paths are
    // still needed below.
    gathered->tables = nullptr;

    const std::vector<Recording> recordings =
        includeRecordings ? recordingsForExport(videoIds, database) : std::vector<Recording>();
    const std::vector<PackableCapture> captures = packableCaptures(gathered->capturePaths);
    // Recordings always mean version 2, and the manifest is then not dumped just to be measured.
    // Its size here is without images, as capturesFitVersion1 expects.
    if (recordings.empty() && capturesFitVersion1(captures, std::int64_t(dumpManifest(manifest).size())))
        return writeVersion1(std::move(manifest), captures, destination);
    return writeVersion2(std::move(manifest), captures, recordings, destination);
}

} // namespace quillora::QuilloraPack
