#pragma once

#include "base/result.h"
#include "export/exporterror.h"
#include "export/libraryimport/statementtimelimit.h"
#include "store/appdatabase.h"
#include "store/databasequeue.h"
#include "store/storeerror.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// Brings chosen videos over from another Quillora library: a data folder copied
// from another computer (or another edition's container). The other library's
// files are only ever read; a private copy of its database is what gets opened.
// Nothing here touches a QObject, so the import command can run open and
// importVideos on a worker thread.
namespace quillora::LibraryImporter {

// The tables copied by video, in the order their inserts run.
inline constexpr std::array<std::string_view, 9> videoChildTables = {
    "notes",           "transcript_segments", "captured_frames",  "briefs",             "chat_messages",
    "entity_appearances", "playlist_items",   "course_lectures", "formula_corrections",
};

enum class ImportError {
    NotALibrary, // no "quillora.sqlite" under the chosen folder, or its schema is not one we copy from
    TooSlow,     // a statement on the other library's data ran past its time limit
};

// How long one statement on the other library's data may run: the longest a real
// library's copy takes, with room to spare.
inline constexpr std::chrono::milliseconds defaultStatementTimeLimit{60'000};
QString description(ImportError error);

// The library's own refusal, the store's error (of either database), or a file
// that could not be copied or a folder that could not be made.
using ImportFailure = std::variant<ImportError, StoreError, ExportError>;
QString description(const ImportFailure &failure);

// One import run's hold on the other library, from open to close.
struct SourceLibrary {
    QString folder;                   // the other library's data folder, holding "quillora.sqlite" and "captures"
    std::unique_ptr<DatabaseQueue> db; // on the migrated copy of its database
    QString tempDir;                  // the private temporary folder holding that copy
    std::chrono::milliseconds statementTimeLimit = defaultStatementTimeLimit; // for every statement on its data
    std::unique_ptr<StatementTimeLimit> copyTimeLimit; // on the copy's connection, before `db` goes

    // Closes the copy and removes the temporary folder; reports nothing.
    void close();
};

// One video of the other library as the picker lists it.
struct SourceVideo {
    QString id;
    QString title;
    bool isYouTube = false;
    int noteCount = 0;
    bool hasTranscript = false;
    std::optional<QDateTime> openedAt; // none when the row has no openedAt

    bool operator==(const SourceVideo &) const = default;
};

struct ImportCounts {
    int videos = 0;      // chosen videos that were not in the store yet
    int notes = 0;       // their notes in the store after the import
    int localVideos = 0; // those of them that are local files

    bool operator==(const ImportCounts &) const = default;
};

// The folder the picker opens in: the user's home folder.
QString containersFolder();

// What the one-folder dialog is asked to show.
struct FolderDialogRequest {
    QString startFolder;
    QString message;
    QString acceptLabel;
};
// Shows a one-folder dialog and gives the chosen folder, or nothing when cancelled.
using FolderDialog = std::function<std::optional<QString>(const FolderDialogRequest &)>;
std::optional<QString> chooseFolder(const FolderDialog &dialog);

// Finds "quillora.sqlite" under the folder (its data folder may be the folder
// itself or up to four levels down), copies it with its "-wal" and "-shm" files
// into a new private temporary folder and opens the copy migrated to this build's
// schema. Only regular files are taken (no links, FIFOs or devices), and every
// trigger and view of the copy is dropped before anything runs on it: none of
// them is ours to run. Any failure removes the temporary folder first.
Result<std::shared_ptr<SourceLibrary>, ImportFailure> open(const QString &folder,
                                                           std::chrono::milliseconds statementTimeLimit
                                                           = defaultStatementTimeLimit);

// The other library's videos, most recently opened first.
Result<std::vector<SourceVideo>, ImportFailure> listVideos(SourceLibrary &source);

// Copies the chosen videos and every row that belongs to them into the store in
// one transaction; nothing stored is changed. Capture rows this import adds point
// into this library's captures folder, where their images are copied: only
// regular files directly inside the other library's captures folder, which must be
// a real folder and not a link to one elsewhere.
Result<ImportCounts, ImportFailure> importVideos(const QSet<QString> &ids, SourceLibrary &source,
                                                 AppDatabase &database = AppDatabase::shared());

} // namespace quillora::LibraryImporter
