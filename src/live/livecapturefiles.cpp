/*
 * Names the captures folder and decides whether an image path really leads into it.
 */
#include "live/livecapturefiles.h"

#include "base/storagefolders.h"

#include <QFileInfo>

namespace quillora {

QString liveCapturesDirectory() { return applicationSupportDirectory() + QStringLiteral("/live-captures"); }

std::optional<QString> confinedCaptureImage(const QString &imagePath, const QString &capturesFolder)
{
    const QString folder = QFileInfo(capturesFolder).canonicalFilePath();
    const QString file = QFileInfo(imagePath).canonicalFilePath();
    // A path that does not exist resolves to empty; with an empty folder the prefix would be "/"
    // and match every file. The added slash keeps out siblings such as "live-captures-old".
    if (folder.isEmpty() || !file.startsWith(folder + u'/') || !QFileInfo(file).isFile())
        return std::nullopt;
    return file;
}

} // namespace quillora
