#pragma once

#include "base/result.h"
#include "export/pack/quillorapack.h"
#include "store/appdatabase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <string_view>

// Reading a pack into the library without changing anything already stored.
// Nothing here touches a QObject, so the pack commands can run it on a worker
// thread; only the present-ids read and the one write transaction hold the store.
namespace quillora::QuilloraPack {

// Adds the pack's rows, capture images and recordings to the library.
Result<ImportSummary, PackFailure> importPack(const QString &packFile, AppDatabase &database = AppDatabase::shared());

// The ids among `ids` that are stored in videos.
Result<QSet<QString>, StoreError> existingVideoIds(Connection &db, const QStringList &ids);

// Inserts every table of `tableOrder` that the pack holds, skipping rows whose id
// (or another unique column) is stored, and counts the result. A video's rows
// come only with the video: those of a video already here are skipped, and one of
// a video neither the pack nor the library holds refuses the pack. Runs inside the
// import's one write transaction. `restoredRecordings` maps a video id to the path
// its recording gets here.
Result<ImportSummary, PackFailure> insertTables(Connection &db, const QStringList &incomingIds,
                                                const std::vector<std::string_view> &tableOrder,
                                                const nlohmann::json &tables,
                                                const QHash<QString, QString> &restoredRecordings);

// Where a captured_frames row's image lives here: the captures folder plus the
// last component of the pack's imagePath, or a "missing-<UUID>.png" that names no
// file when that component is not a safe file name.
QString rebasedImagePath(const QString &imagePath, const QString &capturesFolder);

} // namespace quillora::QuilloraPack
