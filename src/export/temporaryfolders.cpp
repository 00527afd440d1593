/*
 * Makes private, uniquely named folders in the system's temporary folder and deletes those left
 * behind. create and isOurFolderName share one name shape, a prefix and a UUID without braces; if
 * only one of them changes, removeLeftovers no longer finds the folders.
 */
#include "export/temporaryfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <unistd.h>

namespace quillora::TemporaryFolders {
namespace {

bool isOurFolderName(const QString &name)
{
    for (const char *prefix : {packStagingPrefix, libraryCopyPrefix}) {
        const QLatin1String start(prefix);
        // A UUID without braces has 36 characters, 32 hex digits and 4 dashes, so a name with
        // anything more after it does not match.
        if (name.size() == start.size() + 36 && name.startsWith(start)
            && !QUuid::fromString(QStringView(name).mid(start.size())).isNull())
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> create(const char *prefix)
{
    const QString path = QDir::tempPath() + u'/' + QLatin1String(prefix)
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // mkdir fails when the path exists, so a folder already there is not taken over, and the
    // permissions apply from its creation.
    if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return std::nullopt;
    return path;
}

void removeLeftovers()
{
    const QDir temporary(QDir::tempPath());
    for (const QFileInfo &entry : temporary.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The listing also holds links to folders, and the owner reported for a link is that of
        // its target, so links are ruled out first.
        if (entry.isSymLink() || entry.ownerId() != ::getuid() || !isOurFolderName(entry.fileName()))
            continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

} // namespace quillora::TemporaryFolders
