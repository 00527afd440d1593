#pragma once

#include "export/exporterror.h"
#include "store/storeerror.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The pack file: chosen videos with every row the store holds for them, their
// capture images and, on request, their recordings, carried from one library into
// another. Container and manifest layout: docs/pack-format.md.
namespace quillora::QuilloraPack {

inline constexpr std::string_view format = "quillora-pack";
// The document type; its shared-mime-info declaration is src/export/mime/quillora-pack.xml.
inline constexpr std::string_view fileExtension = "quillora";
inline constexpr std::string_view mimeType = "application/x-quillora-pack";
inline constexpr std::string_view fileDialogFilter = "Quillora Pack (*.quillora)";
inline constexpr int version1 = 1; // the manifest as one zstd frame, images inside it
inline constexpr int version2 = 2; // a zstd-compressed tar with pack.json, captures/ and media/
inline constexpr int newestVersion = version2;

// The tables whose rows belong to a video through their videoId column.
inline constexpr std::array<std::string_view, 8> perVideoTables = {
    "notes",          "transcript_segments", "captured_frames", "briefs",
    "chat_messages",  "entity_appearances",  "course_lectures", "formula_corrections",
};

// The order of insertion on import: each table after the tables its rows point to.
// Members of "tables" that are not listed here are never read.
inline constexpr std::array<std::string_view, 13> importOrder = {
    "videos",        "entities",           "playlists",          "courses",
    "notes",         "transcript_segments", "captured_frames",   "briefs",
    "chat_messages", "entity_appearances",  "course_lectures",   "formula_corrections",
    "playlist_items",
};

struct ExcludedColumn {
    std::string_view table;
    std::string_view column;
};
// Columns that never go into a pack: a bookmark only means something on the
// computer that made it.
inline constexpr std::array<ExcludedColumn, 1> excludedColumns = {{{"videos", "bookmark"}}};
bool isExcludedColumn(std::string_view table, std::string_view column);

enum class PackError {
    NotAPack,           // not a manifest in any container we read, or not of the pack's shape
    NewerVersion,       // "version" above the newest this build reads
    NothingToExport,    // an export of no videos
    MadeByOtherEdition, // a container of the other platform's compression, which we cannot read
    NotEnoughSpace,     // the pack's files would not fit the free space of the library's volume
    TooLarge,           // an export would pass a limit of PackLimits, so no reader would take it
};
QString description(PackError error);

// A row of a pack that belongs to a video neither the pack nor the library holds,
// or points at another row the pack lacks: the pack is damaged.
struct DanglingRow {
    std::string table;
    QString rowId;                  // "" when the row has no text id
    std::optional<QString> videoId; // the missing video, when that is what is missing

    bool operator==(const DanglingRow &) const = default;
};
QString description(const DanglingRow &row);

// Why a pack export or import ended: the pack's own refusal, the store's error, or
// a file that could not be read or written.
using PackFailure = std::variant<PackError, StoreError, ExportError, DanglingRow>;
QString description(const PackFailure &failure);

// What one import did, for the summary alert.
struct ImportSummary {
    int videosAdded = 0;          // pack videos that were not in the library before
    int videosAlreadyPresent = 0; // distinct pack videos that were
    int notes = 0;                // notes of the added videos after the import
    std::optional<QString> playlistName; // "name" of the pack's first playlist row
    int localVideosNeedingRelink = 0;    // added local videos whose recording did not come along
    int recordingsIncluded = 0;          // recordings placed in the recordings folder

    bool operator==(const ImportSummary &) const = default;
};

} // namespace quillora::QuilloraPack
