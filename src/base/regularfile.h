#pragma once

#include <QFile>
#include <QString>

namespace quillora {

// Opens `path` for reading only when it is a regular file itself: never through a
// symbolic link, and never waiting on a FIFO or a device, which could point
// anywhere or never end. False, with `file` left closed, otherwise.
bool openRegularFile(QFile &file, const QString &path);

// As openRegularFile, but through links: for a file the user chose, which may be
// a link to one elsewhere. What the path finally names must still be a regular file.
bool openRegularFileThroughLinks(QFile &file, const QString &path);

// Whether `path` itself is a regular file: not a link, FIFO, device or folder.
bool isRegularFile(const QString &path);

// As openRegularFile, for the file `name` directly inside `folder`, which must
// itself be a real folder and not a link to one elsewhere.
bool openRegularFileIn(QFile &file, const QString &folder, const QString &name);

} // namespace quillora
