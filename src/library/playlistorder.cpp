/*
 * Turns a list of videos into their ids, in the same order, and hands them to the database as the
 * playlist's new order.
 */
#include "library/playlistorder.h"

#include "store/appdatabase.h"

namespace quillora {

void rewritePlaylistOrder(AppDatabase &database, const QString &playlistId, const std::vector<Video> &videos)
{
    std::vector<QString> ids;
    ids.reserve(videos.size());
    for (const Video &video : videos)
        ids.push_back(video.id);
    (void)database.updatePlaylistItemOrder(playlistId, ids);
}

} // namespace quillora
