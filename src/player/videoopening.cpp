/*
 * Finds or creates the library record of an item being opened, points a record at a new file, and
 * works out where a record's file is now. A local file is looked up by the id that
 * localVideoIdentity derives from its path and also by the stored path, because relinking changes
 * the path but leaves the id. Registration ignores the results of its updates, so the caller gets
 * a Video back even when the store refuses.
 */
#include "player/videoopening.h"

#include "player/filebookmark.h"
#include "player/playerlogging.h"
#include "player/videoidentity.h"
#include "store/record.h"

namespace quillora {

std::optional<Video> findLocalVideo(AppDatabase &database, const QString &path)
{
    const QString id = localVideoIdentity(path).id;
    return database.dbQueue()
        .read([&](Connection &db) {
            // Two rows can match, one by id and another by path. The comparison in ORDER BY is 1
            // for the id match and 0 otherwise, so DESC puts the id match first and LIMIT 1 keeps
            // it.
            return fetchOne<Video>(db, "SELECT * FROM videos WHERE id = ? OR filePath = ? ORDER BY id = ? DESC LIMIT 1",
                                   {id, path, id});
        })
        .valueOr(std::nullopt);
}

VideoRelink relinkVideoFile(AppDatabase &database, const Video &video, const QString &path)
{
    using Outcome = VideoRelink::Outcome;
    // Finding the video's own record here is no conflict: the update then just refreshes its path
    // and bookmark.
    if (auto other = findLocalVideo(database, path); other && other->id != video.id)
        return {Outcome::AlreadyInLibrary, std::move(other)};
    Video relinked = video;
    relinked.filePath = path;
    relinked.bookmark = makeFileBookmark(path);
    const auto updated = database.dbQueue().write([&](Connection &db) {
        return db.execute("UPDATE videos SET filePath = ?, bookmark = ? WHERE id = ?",
                          {relinked.filePath, toSqlValue(relinked.bookmark), relinked.id});
    });
    if (!updated) {
        qCInfo(lcPlayer).noquote() << "the video's new file could not be stored:" << updated.error().message;
        return {};
    }
    return {Outcome::Relinked, std::move(relinked)};
}

Video registerLocalFile(AppDatabase &database, const QString &path, std::int64_t now)
{
    if (std::optional<Video> known = findLocalVideo(database, path)) {
        known->openedAt = now;
        (void)database.updateOpenedAt(now, known->id);
        // When no bookmark can be made, the stored one stays in place rather than being cleared.
        if (auto bookmark = makeFileBookmark(path)) {
            known->bookmark = bookmark;
            (void)database.updateBookmark(*bookmark, known->id);
        }
        return *known;
    }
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
    // There is no file, so the record path serves as both id and filePath.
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
    // A bookmark that no longer resolves falls through to the stored path, and only that path is
    // then tested for access.
    if (video.bookmark)
        if (const auto resolved = resolveFileBookmark(*video.bookmark))
            return {*resolved, false};
    return {video.filePath, !canAccessFile(video.filePath)};
}

} // namespace quillora
