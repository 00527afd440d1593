#include "player/videoopening.h"

#include "player/filebookmark.h"
#include "player/videoidentity.h"

namespace quillora {

Video registerLocalFile(AppDatabase &database, const QString &path, std::int64_t now)
{
    const LocalVideoIdentity identity = localVideoIdentity(path);
    Video video;
    video.id = identity.id;
    video.filePath = identity.filePath;
    video.title = identity.title;
    video.createdAt = now;
    video.openedAt = now;
    video.bookmark = makeFileBookmark(path);
    // A failed insert means the file is already in the library.
    if (!database.insertVideo(video)) {
        (void)database.updateOpenedAt(now, video.id);
        if (video.bookmark)
            (void)database.updateBookmark(*video.bookmark, video.id);
    }
    return video;
}

Video registerYouTubeVideo(AppDatabase &database, const QString &videoId, const std::optional<QString> &title,
                           std::int64_t now)
{
    Video video;
    video.id = youtubeRecordPath(videoId);
    video.filePath = video.id;
    video.title = title.value_or(QStringLiteral("YouTube: ") + videoId);
    video.createdAt = now;
    video.openedAt = now;
    if (!database.insertVideo(video))
        (void)database.updateOpenedAt(now, video.id);
    return video;
}

LibraryFileLocation locateLibraryFile(const Video &video)
{
    if (video.bookmark)
        if (const auto resolved = resolveFileBookmark(*video.bookmark))
            return {*resolved, false};
    return {video.filePath, !canAccessFile(video.filePath)};
}

} // namespace quillora
