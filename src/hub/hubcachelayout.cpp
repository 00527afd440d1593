/*
 * Keeps a repository's files in the shared hub cache, where the bytes live once as blobs and each
 * revision is a folder of links to them. install() moves a finished part over its blob, and
 * finish() then links the snapshot and writes the branch's ref, in that order. completeFolder()
 * walks the same chain backwards, from ref to commit to links to blobs, without asking the hub.
 * All paths derive from m_folder, apart from the lock, which sits under the cache root.
 */
#include "hub/hubcachelayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillora {
namespace {

// Every entry of a snapshot folder must lead to its blob; a dangling link means a
// blob was removed and the revision has to be fetched again.
bool isWholeSnapshot(const QString &folder)
{
    // QDir::System makes the listing include dangling links, which QDir::Files alone leaves out.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    // A folder that does not exist also lists as empty.
    if (entries.isEmpty())
        return false;
    for (const QFileInfo &entry : entries) {
        if (!QFileInfo(entry.absoluteFilePath()).exists())
            return false;
    }
    return true;
}

} // namespace

// m_folder reads the member m_repository, since the parameter has been moved from by then; this
// relies on m_repository being declared first.
HubCacheLayout::HubCacheLayout(const QString &cacheRoot, HubRepository repository)
    : m_repository(std::move(repository)), m_root(cacheRoot),
      m_folder(cacheRoot + QLatin1Char('/') + m_repository.cacheFolderName())
{
}

QString HubCacheLayout::blobPath(const HubFileMetadata &metadata) const
{
    return m_folder + QStringLiteral("/blobs/") + metadata.etag;
}

bool HubCacheLayout::hasFile(const HubFile &file) const
{
    // Only the size is compared here; the digest is checked before install().
    const QFileInfo blob(blobPath(file.second));
    return blob.isFile() && blob.size() == file.second.size;
}

QString HubCacheLayout::partPath(const HubFile &file) const { return blobPath(file.second) + QStringLiteral(".incomplete"); }

Result<void, HubError> HubCacheLayout::install(const HubFile &file, const QString &partPath)
{
    const QString blob = blobPath(file.second);
    // QFile::rename() does not overwrite, so an old blob has to go first.
    QFile::remove(blob);
    QFile part(partPath);
    if (!part.rename(blob))
        return Failure{HubError::disk(file.first, part.errorString())};
    return {};
}

Result<QString, HubError> HubCacheLayout::finish(const QString &commit, const QList<HubFile> &files)
{
    const QString snapshot = m_folder + QStringLiteral("/snapshots/") + commit;
    if (!QDir().mkpath(snapshot))
        return Failure{HubError::disk(snapshot, QStringLiteral("the folder could not be created"))};
    for (const HubFile &file : files) {
        const QString link = snapshot + QLatin1Char('/') + file.first;
        const QByteArray target = "../../blobs/" + file.second.etag.toLatin1();
        if (QFileInfo(link).symLinkTarget() == QFileInfo(blobPath(file.second)).absoluteFilePath())
            continue;
        // symlink() fails when the name is taken; this removes the old link, not its blob.
        QFile::remove(link);
        if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
            return Failure{HubError::disk(file.first, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    if (!m_repository.revisionIsCommit()) {
        const QString refPath = m_folder + QStringLiteral("/refs/") + m_repository.revision();
        // A branch name may contain slashes, as in "feature/x", and then needs its parent folders.
        QDir().mkpath(QFileInfo(refPath).absolutePath());
        QSaveFile ref(refPath);
        if (!ref.open(QIODevice::WriteOnly) || ref.write(commit.toLatin1()) != commit.size() || !ref.commit())
            return Failure{HubError::disk(QStringLiteral("refs/") + m_repository.revision(), ref.errorString())};
    }
    return snapshot;
}

QString HubCacheLayout::lockPath() const
{
    // One lock serves all revisions of a repository, because they share its blobs.
    return m_root + QStringLiteral("/.locks/") + m_repository.cacheFolderName() + QStringLiteral(".lock");
}

std::optional<QString> HubCacheLayout::completeFolder() const
{
    QString commit = m_repository.revision();
    if (!m_repository.revisionIsCommit()) {
        QFile ref(m_folder + QStringLiteral("/refs/") + m_repository.revision());
        if (!ref.open(QIODevice::ReadOnly))
            return std::nullopt;
        commit = QString::fromLatin1(ref.readAll().trimmed());
        if (!HubRepository::isCommitHash(commit))
            return std::nullopt;
    }
    const QString snapshot = m_folder + QStringLiteral("/snapshots/") + commit;
    if (!isWholeSnapshot(snapshot))
        return std::nullopt;
    return snapshot;
}

} // namespace quillora
