/*
 * Decides by a plain prefix match between cleaned absolute paths.
 */
#include "export/recordingsfolder.h"

#include "base/storagefolders.h"

#include <QDir>
#include <QFileInfo>

namespace quillora {

bool isInRecordingsFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Without the slash, a sibling such as "recordings-old" would match too.
    const QString folder = QDir::cleanPath(recordingsDirectory()) + u'/';
    return file.startsWith(folder, Qt::CaseSensitive);
}

} // namespace quillora
