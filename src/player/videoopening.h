#pragma once

#include "store/appdatabase.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillora {

// The library side of opening an item: making sure it has its record. Store
// failures are quiet; the item opens whatever the store says.

// The record of a local file as this open sees it (position 0, created now). A file
// already in the library keeps its stored row but gets `now` as its open time and,
// when one could be made, a fresh bookmark.
Video registerLocalFile(AppDatabase &database, const QString &path, std::int64_t now);

// The same for a video-service video; `title` defaults to "YouTube: " + the id.
Video registerYouTubeVideo(AppDatabase &database, const QString &videoId, const std::optional<QString> &title,
                           std::int64_t now);

// Where a library record's file is: its bookmark's file, else its stored path.
struct LibraryFileLocation {
    QString path;
    // Neither the bookmark nor the stored path leads to a readable file.
    bool isMissing = false;
};
LibraryFileLocation locateLibraryFile(const Video &video);

} // namespace quillora
