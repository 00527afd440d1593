/*
 * Brings a pack's rows, recordings and capture images into the store and folders of this computer.
 * importPack unpacks into a staging folder, picks a free destination for each recording, writes
 * the rows with those destinations already in them, and only then moves recordings and captures
 * into place. The rows pass through insertTables, which follows the given table order, asks
 * VideoRows whether a row is admitted and keeps only columns that the local table has. What the
 * library already holds wins: a stored video, its rows and an existing capture stay as they are.
 */
#include "export/pack/packimport.h"

#include "base/storagefolders.h"
#include "export/pack/packmanifest.h"
#include "export/pack/packvalue.h"
#include "export/safefilename.h"
#include "export/temporaryfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <unordered_set>

namespace quillora::QuilloraPack {
namespace {

// Removes a folder with everything in it when the scope ends, on every way out.
class FolderRemover {
public:
    explicit FolderRemover(QString path) : m_path(std::move(path)) {}
    ~FolderRemover() { QDir(m_path).removeRecursively(); }
    // Not copyable, since a copy going out of scope would delete the folder while the other still
    // stands for it.
    FolderRemover(const FolderRemover &) = delete;
    FolderRemover &operator=(const FolderRemover &) = delete;

private:
    QString m_path;
};

// Placeholders for an IN list; no ids still give one, bound to "", so the list
// matches nothing.
std::pair<std::string, SqlArguments> inList(const QStringList &ids)
{
    // The one mark needs one bound value, so text and arguments agree in number here too, and
    // callers need no special case for an empty list.
    if (ids.isEmpty())
        return {"(?)", SqlArguments{QString()}};
    std::string text = "(";
    std::vector<SqlValue> values;
    for (const QString &id : ids) {
        text += values.empty() ? "?" : ",?";
        values.emplace_back(id);
    }
    return {text + ")", SqlArguments(std::move(values))};
}

bool somethingAt(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone, but the name is taken
    // all the same.
    return info.exists() || info.isSymLink();
}

QString folderError(const QString &folder)
{
    return QStringLiteral("The folder “%1” could not be created.").arg(QDir::toNativeSeparators(folder));
}

QStringList incomingVideoIds(const nlohmann::json &tables)
{
    QStringList ids;
    const auto videos = tables.find("videos");
    if (videos == tables.end())
        return ids;
    for (const auto &row : *videos) {
        const auto id = row.find("id");
        // Videos without a text id are not counted; VideoRows leaves out the same rows. Repeated
        // ids stay in the list and are folded in insertTables.
        if (id != row.end() && id->is_string())
            ids << QString::fromStdString(id->get_ref<const std::string &>());
    }
    return ids;
}

// Must hold before planRecordings or writeEmbeddedCaptures gets the object: they read the values
// as strings without asking, and the JSON library throws on another type. An empty object passes.
bool isObjectOfStrings(const nlohmann::json &value)
{
    if (!value.is_object())
        return false;
    for (const auto &member : value) {
        if (!member.is_string())
            return false;
    }
    return true;
}

// The recording's file name from its member path "media/<n>-<name>": the part
// after the folder split once at its first "-", empty pieces dropped, the last
// piece kept. Empty when the member path is not "media/<name>" or the name is unsafe.
QString recordingName(const QString &memberPath)
{
    const QStringList parts = memberPath.split(u'/', Qt::SkipEmptyParts);
    // Exactly two parts are wanted, so "media/a/talk.m4a" is refused.
    if (parts.size() != 2 || parts[0] != QLatin1String("media") || !isSafeFileName(parts[1]))
        return {};
    // Only the first dash separates the number from the name, so "media/3-week-1.m4a" gives
    // "week-1.m4a". A name without a dash is kept whole, and "talk-" gives "talk".
    const int dash = parts[1].indexOf(u'-');
    QStringList pieces = dash < 0 ? QStringList{parts[1]} : QStringList{parts[1].left(dash), parts[1].mid(dash + 1)};
    pieces.removeAll(QString());
    const QString name = pieces.isEmpty() ? QString() : pieces.last();
    // Checked again because the cut makes a new name: "0-.." would leave "..".
    return isSafeFileName(name) ? name : QString();
}

// Where the pack's recordings go: chosen before the rows are written, moved there
// only once they are committed, so that an import cut short never leaves a
// recording without its row (which a second try would then add again as "(2)").
struct RecordingPlan {
    struct Move {
        QString source;      // in the staging folder
        QString destination; // in the recordings folder
    };
    QHash<QString, QString> paths; // video id -> the recording's path here
    std::vector<Move> moves;
};

// The first free name of "talk.m4a", "talk (2).m4a", "talk (3).m4a" … in the
// folder, also among the names this import has already chosen.
QString freeDestination(const QString &folder, const QString &name, const QHash<QString, QString> &chosen)
{
    QString destination = folder + u'/' + name;
    const QFileInfo info(name);
    // The number goes before the last suffix only: "talk.v2.m4a" becomes "talk.v2 (2).m4a". A name
    // without a suffix gets it at the end.
    const QString stem = info.suffix().isEmpty() ? name : info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // Nothing is moved while planning, so the disk does not show the names already given out. With
    // talk.m4a on disk and two more in the pack, the first gets "talk (2).m4a" and the second
    // "talk (3).m4a".
    const QSet<QString> taken(chosen.cbegin(), chosen.cend());
    for (int k = 2; somethingAt(destination) || taken.contains(destination); ++k)
        destination = folder + u'/' + QStringLiteral("%1 (%2)%3").arg(stem).arg(k).arg(extension);
    return destination;
}

Result<RecordingPlan, PackFailure> planRecordings(const nlohmann::json &media, const QSet<QString> &present,
                                                  const QString &stagingFolder)
{
    RecordingPlan plan;
    const QString folder = recordingsDirectory();
    // The folder has to be there already. Finding out now ends the import before a row has been
    // written.
    if (!QDir(folder).exists())
        return Failure{ExportError::couldNotSave(folder, folderError(folder))};
    for (const auto &entry : media.items()) {
        const QString videoId = QString::fromStdString(entry.key());
        // A video already in the library keeps its own recording, so the one in the pack stays in
        // staging and is deleted with it.
        if (present.contains(videoId))
            continue;
        const QString memberPath = QString::fromStdString(entry.value().get<std::string>());
        const QString name = recordingName(memberPath);
        if (name.isEmpty())
            continue;
        // A name that is not empty proves that the member path has exactly two parts, so index 1
        // exists. The staged file still carries its number.
        const QString source = stagingFolder + QStringLiteral("/media/") + memberPath.split(u'/', Qt::SkipEmptyParts)[1];
        // The manifest may name a member that was not unpacked. The video is then imported without
        // a recording.
        if (!QFileInfo(source).isFile())
            continue;
        const QString destination = freeDestination(folder, name, plan.paths);
        // The path goes into the video's row and the move is done after the write; both must name
        // the same destination.
        plan.paths.insert(videoId, destination);
        plan.moves.push_back({source, destination});
    }
    return plan;
}

// Moves every planned recording into place, the user's alone as every recording is;
// all are tried, and the first failure is told.
Result<void, PackFailure> placeRecordings(const RecordingPlan &plan)
{
    std::optional<ExportError> failed;
    for (const RecordingPlan::Move &move : plan.moves) {
        QFile file(move.source);
        // Permissions are narrowed before the move, so the file does not appear in the recordings
        // folder with wider ones. QFile::rename refuses to replace an existing file, which covers
        // a name taken since planning.
        if ((!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.rename(move.destination))
            && !failed)
            failed = ExportError::couldNotSave(move.destination, file.errorString());
    }
    if (failed)
        return Failure{*failed};
    return {};
}

Result<std::unordered_set<std::string>, StoreError> localColumns(Connection &db, std::string_view table)
{
    auto statement = db.prepare("PRAGMA table_info(\"" + std::string(table) + "\")");
    if (!statement)
        return Failure{statement.error()};
    const int nameColumn = statement->columnIndex("name");
    std::unordered_set<std::string> columns;
    for (;;) {
        auto stepped = statement->step();
        if (!stepped)
            return Failure{stepped.error()};
        if (!*stepped)
            return columns;
        columns.insert(statement->columnText(nameColumn).toStdString());
    }
}

Result<void, StoreError> insertRow(Connection &db, std::string_view table, const std::vector<std::string> &names,
                                   std::vector<SqlValue> values)
{
    // IGNORE passes over a row whose key is already there, which keeps the stored one. It does not
    // cover foreign keys: those still fail, and insertTable relies on that. The column names go
    // into the SQL as text, so they must come from localColumns; names and values must match one
    // to one.
    std::string sql = "INSERT OR IGNORE INTO \"" + std::string(table) + "\" (";
    std::string marks;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += (i ? ",\"" : "\"") + names[i] + "\"";
        marks += i ? ",?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    return db.execute(sql, SqlArguments(std::move(values)));
}

bool belongsToAVideo(std::string_view table)
{
    // Playlist entries name a video too, so they follow the same rule as the tables in
    // perVideoTables.
    return table == "playlist_items"
        || std::find(perVideoTables.begin(), perVideoTables.end(), table) != perVideoTables.end();
}

QString rowId(const nlohmann::json &row)
{
    const auto id = row.find("id");
    // Empty when the id is missing or not text; the damage message then leaves it out.
    return id != row.end() && id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString();
}

// Which of the pack's rows are added: a video's rows come only with the video.
// A row of a video already in the library is left out, as that video keeps its
// rows as they are; a row of a video that neither holds means a damaged pack.
class VideoRows {
public:
    VideoRows(Connection &db, QSet<QString> newIds) : m_db(db), m_newIds(std::move(newIds)) {}

    // Whether `row` of `table` is added.
    Result<bool, PackFailure> admits(std::string_view table, const nlohmann::json &row)
    {
        if (table == "videos") {
            // Only text ids are counted as the pack's videos, so only they are added.
            const auto id = row.find("id");
            return id != row.end() && id->is_string();
        }
        if (!belongsToAVideo(table))
            return true;
        const auto videoId = row.find("videoId");
        // Not a text id: the row can belong to no video of a text-keyed store.
        if (videoId == row.end() || !videoId->is_string())
            return false;
        const QString id = QString::fromStdString(videoId->get<std::string>());
        // Say the pack brings v1 as new and the library holds v2. A note of v1 is added, a note of
        // v2 is left out, and a note of v3, which neither has, ends the import with a DanglingRow.
        if (m_newIds.contains(id))
            return true;
        auto stored = isStored(id);
        if (!stored)
            return Failure{stored.error()};
        if (*stored)
            return false;
        return Failure{DanglingRow{std::string(table), rowId(row), id}};
    }

private:
    Result<bool, StoreError> isStored(const QString &videoId)
    {
        // One video can have thousands of rows, so the answer is kept and the store is asked once
        // for each id.
        if (const auto known = m_stored.find(videoId); known != m_stored.end())
            return *known;
        auto count = m_db.fetchInt("SELECT COUNT(*) FROM videos WHERE id = ?", {videoId});
        if (!count)
            return Failure{count.error()};
        const bool stored = count->value_or(0) > 0;
        m_stored.insert(videoId, stored);
        return stored;
    }

    Connection &m_db;
    QSet<QString> m_newIds;
    QHash<QString, bool> m_stored;
};

Result<void, PackFailure> insertTable(Connection &db, std::string_view table, const nlohmann::json &rows,
                                      VideoRows &videoRows, const QHash<QString, QString> &restoredRecordings,
                                      const QString &capturesFolder)
{
    auto columns = localColumns(db, table);
    if (!columns)
        return Failure{columns.error()};
    for (const auto &row : rows) {
        auto admitted = videoRows.admits(table, row);
        if (!admitted)
            return Failure{admitted.error()};
        if (!*admitted)
            continue;
        std::vector<std::string> names;
        std::vector<SqlValue> values;
        for (const auto &member : row.items()) {
            // A bookmark only means something on the computer that made it: none is taken from a pack.
            if (!columns->count(member.key()) || isExcludedColumn(table, member.key()))
                continue;
            names.push_back(member.key());
            values.push_back(decodeValue(member.value()));
        }
        if (table == "videos") {
            // Only videos new to the library have an entry here, as planRecordings passes over the
            // others.
            const auto restored = restoredRecordings.find(rowId(row));
            if (restored != restoredRecordings.end()) {
                const auto at = std::find(names.begin(), names.end(), "filePath");
                if (at != names.end()) {
                    // The path in the pack belongs to the computer that made it, so the planned
                    // destination takes its place. Names and values share their index.
                    values[std::size_t(at - names.begin())] = *restored;
                } else if (columns->count("filePath")) {
                    // The row may come without a filePath; it is then added, provided the local
                    // table has the column.
                    names.emplace_back("filePath");
                    values.emplace_back(*restored);
                }
            }
        }
        if (table == "captured_frames") {
            const auto at = std::find(names.begin(), names.end(), "imagePath");
            if (at != names.end()) {
                auto &value = values[std::size_t(at - names.begin())];
                // Only text is rewritten; a NULL or any other value goes in as it came.
                if (const auto *path = std::get_if<QString>(&value))
                    value = rebasedImagePath(*path, capturesFolder);
            }
        }
        // No known column is left, and an INSERT without columns would not be valid SQL.
        if (names.empty())
            continue;
        if (auto inserted = insertRow(db, table, names, std::move(values)); !inserted) {
            // A row pointing at another the pack lacks (an entity, a playlist, a course).
            if (inserted.error().sqliteCode == SQLITE_CONSTRAINT_FOREIGNKEY)
                return Failure{DanglingRow{std::string(table), rowId(row), std::nullopt}};
            return Failure{inserted.error()};
        }
    }
    return {};
}

void placeStagedCaptures(const QString &stagingFolder, const QString &capturesFolder)
{
    const QString staged = stagingFolder + QStringLiteral("/captures");
    // Hidden is asked for so that names with a leading dot are listed too; they still have to pass
    // the name check.
    for (const QString &name : QDir(staged).entryList(QDir::Files | QDir::Hidden)) {
        // An image already there under the same name is kept, and the staged one is deleted with
        // its folder.
        if (!isSafeFileName(name) || somethingAt(capturesFolder + u'/' + name))
            continue;
        QFile::rename(staged + u'/' + name, capturesFolder + u'/' + name);
    }
}

void writeEmbeddedCaptures(const nlohmann::json &files, const QString &capturesFolder)
{
    static const std::string prefix = "captures/";
    for (const auto &entry : files.items()) {
        if (!entry.key().starts_with(prefix))
            continue;
        const QString name = QString::fromStdString(entry.key().substr(prefix.size()));
        if (!isSafeFileName(name) || somethingAt(capturesFolder + u'/' + name))
            continue;
        // The caller has checked that every value is a string. One that does not decode is passed
        // over, and the others are still written.
        const auto bytes = fromBase64(entry.value().get_ref<const std::string &>());
        if (!bytes)
            continue;
        // Created exclusively: an existing file or link is never replaced or followed.
        QFile out(capturesFolder + u'/' + name);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            out.write(*bytes);
    }
}

} // namespace

QString rebasedImagePath(const QString &imagePath, const QString &capturesFolder)
{
    return confinedFilePath(imagePath, capturesFolder);
}

Result<QSet<QString>, StoreError> existingVideoIds(Connection &db, const QStringList &ids)
{
    const auto [in, arguments] = inList(ids);
    auto found = db.fetchStrings("SELECT id FROM videos WHERE id IN " + in, arguments);
    if (!found)
        return Failure{found.error()};
    return QSet<QString>(found->begin(), found->end());
}

Result<ImportSummary, PackFailure> insertTables(Connection &db, const QStringList &incomingIds,
                                                const std::vector<std::string_view> &tableOrder,
                                                const nlohmann::json &tables,
                                                const QHash<QString, QString> &restoredRecordings)
{
    // Has to be asked before the first insert, or the pack's own videos would count as already
    // present.
    auto present = existingVideoIds(db, incomingIds);
    if (!present)
        return Failure{present.error()};
    // A video listed twice in the pack is still one video.
    QStringList newIds;
    for (const QString &id : incomingIds) {
        // For the ids v1, v1, v2 with v2 in the library, newIds holds just v1, and the summary
        // says one added and one already present.
        if (!present->contains(id) && !newIds.contains(id))
            newIds << id;
    }

    const QString capturesFolder = applicationSupportDirectory() + QStringLiteral("/captures");
    VideoRows videoRows(db, QSet<QString>(newIds.begin(), newIds.end()));
    // The order matters: a row inserted before the one its foreign key points to can fail and end
    // the import as a dangling row. Tables outside the order are not imported.
    for (std::string_view table : tableOrder) {
        const auto rows = tables.find(std::string(table));
        // A table that is missing, empty or not an array is passed over, so a pack need not hold
        // them all.
        if (rows == tables.end() || !rows->is_array() || rows->empty())
            continue;
        if (auto inserted = insertTable(db, table, *rows, videoRows, restoredRecordings, capturesFolder); !inserted)
            return Failure{inserted.error()};
    }

    ImportSummary summary;
    const auto [in, arguments] = inList(newIds);
    // Counted in the store after the inserts, not in the pack, so rows that were left out or
    // ignored do not show in the sum.
    auto notes = db.fetchInt("SELECT COUNT(*) FROM notes WHERE videoId IN " + in, arguments);
    if (!notes)
        return Failure{notes.error()};
    // A NULL filePath makes the comparison NULL, so such a video is not counted as local.
    auto local = db.fetchInt("SELECT COUNT(*) FROM videos WHERE id IN " + in + " AND filePath NOT LIKE 'youtube:%'",
                             arguments);
    if (!local)
        return Failure{local.error()};
    const auto playlists = tables.find("playlists");
    if (playlists != tables.end() && playlists->is_array() && !playlists->empty()) {
        // Only the first playlist gives its name; without a text name the summary has none.
        const auto name = playlists->front().find("name");
        if (name != playlists->front().end() && name->is_string())
            summary.playlistName = QString::fromStdString(name->get<std::string>());
    }
    summary.videosAdded = int(newIds.size());
    summary.videosAlreadyPresent = int(present->size());
    summary.notes = int(notes->value_or(0));
    summary.recordingsIncluded = int(restoredRecordings.size());
    // Five new local videos with two recordings restored leave three to relink. The floor of 0 is
    // for media entries that match no counted video, such as one whose id is not in the tables.
    summary.localVideosNeedingRelink = std::max(0, int(local->value_or(0)) - summary.recordingsIncluded);
    return summary;
}

Result<ImportSummary, PackFailure> importPack(const QString &packFile, AppDatabase &database)
{
    const auto staging = TemporaryFolders::create(TemporaryFolders::packStagingPrefix);
    if (!staging) {
        const QString folder = QDir::tempPath() + u'/' + QLatin1String(TemporaryFolders::packStagingPrefix);
        return Failure{ExportError::couldNotSave(folder, folderError(folder))};
    }
    // Set up before the pack is read, so the staged files go on every return below. Everything
    // that is to stay must be moved out before this function ends.
    const FolderRemover removeStaging(*staging);

    auto manifest = readManifest(packFile, *staging, applicationSupportDirectory());
    if (!manifest)
        return Failure{manifest.error()};
    // A reference into the manifest, not a copy, so the manifest must live until the rows are
    // written.
    const nlohmann::json &tables = manifest->json.at("tables");
    const QStringList incomingIds = incomingVideoIds(tables);
    // A read error counts as nothing present. insertTables asks again inside the write, and an
    // error there ends the import.
    const QSet<QString> present =
        database.dbQueue().read([&](Connection &db) { return existingVideoIds(db, incomingIds); }).valueOr({});

    RecordingPlan recordings;
    const auto media = manifest->json.find("media");
    // Only an archive has staged media files to move. A media value of the wrong shape is ignored,
    // and the videos come in without recordings.
    if (manifest->isArchive && media != manifest->json.end() && isObjectOfStrings(*media)) {
        auto planned = planRecordings(*media, present, *staging);
        if (!planned)
            return Failure{planned.error()};
        recordings = std::move(*planned);
    }

    const std::vector<std::string_view> order(importOrder.begin(), importOrder.end());
    // A failure up to here has not touched the recordings or captures folder, since the plan has
    // only chosen names.
    auto summary = database.dbQueue().write(
        [&](Connection &db) { return insertTables(db, incomingIds, order, tables, recordings.paths); });
    if (!summary)
        return Failure{summary.error()};
    // The result is held back until the captures are placed, so a recording that cannot be moved
    // does not cost the user the images.
    const auto placed = placeRecordings(recordings);

    const QString capturesFolder = applicationSupportDirectory() + QStringLiteral("/captures");
    // mkpath also succeeds when the folder is already there. On a new computer this makes it
    // before the first capture arrives.
    if (!QDir().mkpath(capturesFolder))
        return Failure{ExportError::couldNotSave(capturesFolder, folderError(capturesFolder))};
    if (manifest->isArchive)
        placeStagedCaptures(*staging, capturesFolder);
    const auto files = manifest->json.find("files");
    // Images embedded as Base64 are taken whenever the manifest has them, also beside staged ones;
    // whichever comes first under a name stays.
    if (files != manifest->json.end() && isObjectOfStrings(*files))
        writeEmbeddedCaptures(*files, capturesFolder);
    if (!placed)
        return Failure{placed.error()};
    return *summary;
}

} // namespace quillora::QuilloraPack
