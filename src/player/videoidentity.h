#pragma once

#include <QString>

#include <optional>

namespace quillora {

// How a library record names the item it stands for. A local file is known by its
// file URL with percent escapes, so every page that reopens a file by its path
// (library, search) must make the id here to find the same record.
struct LocalVideoIdentity {
    QString id;
    QString filePath;
    QString title;
};

// `path` is a plain absolute path.
LocalVideoIdentity localVideoIdentity(const QString &path);

// "youtube:" + the service's id, the id and the file path of a video-service record.
QString youtubeRecordPath(const QString &videoId);
// The service's id of a record whose file path starts with "youtube:"; none otherwise.
std::optional<QString> youtubeVideoIdOfRecord(const QString &filePath);

// The service's video id in what a user pasted: a bare 11-character id, a watch
// address ("v" query item), a short link, or an embed, live or shorts address.
std::optional<QString> extractYouTubeVideoID(const QString &input);

} // namespace quillora
