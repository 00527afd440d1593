/*
 * Converts between a path and its stored bytes, checking in both directions that the file exists
 * at that moment.
 */
#include "player/filebookmark.h"

#include <QFile>
#include <QFileInfo>

namespace quillora {

std::optional<QByteArray> makeFileBookmark(const QString &path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return std::nullopt;
    return QFile::encodeName(file.absoluteFilePath());
}

std::optional<QString> resolveFileBookmark(const QByteArray &bookmark)
{
    if (bookmark.isEmpty())
        return std::nullopt;
    const QString path = QFile::decodeName(bookmark);
    // A relative path is refused because its meaning would change with the current working
    // directory.
    if (!QFileInfo(path).isAbsolute() || !QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

bool canAccessFile(const QString &path)
{
    return QFileInfo(path).isReadable();
}

} // namespace quillora
