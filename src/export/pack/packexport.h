#pragma once

#include "base/result.h"
#include "export/pack/quillorapack.h"
#include "store/appdatabase.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writing a pack. Nothing here touches a QObject, so the pack commands can run it
// on a worker thread; the store is read through its queue, which serialises.
namespace quillora::QuilloraPack {

// What one read of the store gathers for an export.
struct GatheredTables {
    QString title = QStringLiteral("Quillora Pack");
    nlohmann::json tables = nlohmann::json::object(); // table name -> array of row objects
    QStringList capturePaths;                         // imagePath of every packed capture, in the store's order
};

// A video's recording file, as it will be packed.
struct Recording {
    QString videoId;
    QString path;
};

// Writes a pack of the videos, with the playlist's row and items when one is
// given and, when asked and present, their recordings (version 2; else version 1,
// unless its images would pass a limit of PackLimits as Base64 strings: then version 2).
// The file at `destination` is replaced only once the new pack is whole.
Result<void, PackFailure> exportPack(const QSet<QString> &videoIds, const std::optional<QString> &playlistId,
                                     const QString &destination, bool includeRecordings,
                                     AppDatabase &database = AppDatabase::shared());

// The total size of the videos' recording files; never fails.
std::int64_t recordingsByteCount(const QSet<QString> &videoIds, AppDatabase &database = AppDatabase::shared());

// The videos whose filePath lies in the recordings folder with a regular file
// there. A store error counts as no recordings.
std::vector<Recording> recordingsForExport(const QSet<QString> &videoIds,
                                           AppDatabase &database = AppDatabase::shared());

// The video ids of a playlist's items, inside the caller's read.
Result<std::vector<QString>, StoreError> fetchPlaylistVideoIds(Connection &db, const QString &playlistId);

// Every table of the videos, inside one read, so all come from one state of the store.
Result<GatheredTables, StoreError> gatherTables(Connection &db, const QStringList &ids,
                                                const std::optional<QString> &playlistId);

// The rows of `sql` as row objects: one member per column, NULLs included, less
// the columns that never go into a pack.
Result<nlohmann::json, StoreError> fetchRowDictionaries(Connection &db, std::string_view table, const std::string &sql,
                                                        const SqlArguments &arguments);

} // namespace quillora::QuilloraPack
