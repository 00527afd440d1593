#pragma once

#include "store/video.h"

#include <QString>

#include <vector>

namespace quillora {

class AppDatabase;

// Stores `videos`' order as the playlist's: the i-th video's items get number i,
// all in one write. A failure rolls the whole rewrite back and is dropped: the
// page keeps showing its list, and the stored order stays as it was.
void rewritePlaylistOrder(AppDatabase &database, const QString &playlistId, const std::vector<Video> &videos);

} // namespace quillora
