#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillora {

// Remembered files. A bookmark is the file's absolute path in the file system's
// encoding, as library records store it; it goes stale only by the file going
// away, and then it no longer resolves.

// None when the file does not exist.
std::optional<QByteArray> makeFileBookmark(const QString &path);
// The absolute path of an existing bookmarked file; none when the bookmark is
// empty or its file is gone.
std::optional<QString> resolveFileBookmark(const QByteArray &bookmark);
// Whether the file can be read now.
bool canAccessFile(const QString &path);

} // namespace quillora
