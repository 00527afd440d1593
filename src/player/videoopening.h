#pragma once

#include "store/appdatabase.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillora {

// The library side of opening an item: making sure it has its record. Store
// failures are quiet; the item opens whatever the store says.

// The library record of a local file: the one whose id or stored path names it (a
// relinked video is found by its new path), else a new one (position 0, created
// now). A known file keeps its stored row, position included, but gets `now` as its
// open time and, when one could be made, a fresh bookmark.
Video registerLocalFile(AppDatabase &database, const QString &path, std::int64_t now);

// The stored record of the local file at `path`, by id or by stored path.
std::optional<Video> findLocalVideo(AppDatabase &database, const QString &path);

// Pointing a library video at the file it now lives in.
struct VideoRelink {
    enum class Outcome { Relinked, AlreadyInLibrary, Failed };
    Outcome outcome = Outcome::Failed;
    // Relinked: the video with its new path and bookmark. AlreadyInLibrary: the other
    // record the file belongs to.
    std::optional<Video> video;
};
// `video` keeps its id, and so its notes, transcript, captures, brief and chat, and
// takes `path` as its file. A file that is already another library record changes
// nothing.
VideoRelink relinkVideoFile(AppDatabase &database, const Video &video, const QString &path);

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
