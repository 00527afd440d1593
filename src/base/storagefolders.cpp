/*
 * Builds the paths of the application's data and cache folders, and measures or deletes folder
 * trees with POSIX calls. Each data path starts from applicationSupportDirectory(), so asking for
 * one creates that root, while the cache paths create nothing. Paths pass through
 * QFile::encodeName to become the bytes the system calls take. Removal measures the tree first,
 * because nothing is left to measure afterwards.
 */
#include "base/storagefolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillora {
namespace {

QString createdFolder(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

// Adds up blocks, not file lengths, so a long sparse file with 8 blocks counts as 4096 bytes. A
// subfolder that can't be opened adds 0 and the sum goes on. One directory handle stays open per
// level of nesting.
std::int64_t allocatedBytesBelow(const QByteArray &folder)
{
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return 0;
    std::int64_t total = 0;
    while (dirent *entry = readdir(dir)) {
        // Following these two entries would walk this folder and its parent over and over.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        // With lstat a link is neither a regular file nor a directory, so it adds nothing and
        // can't lead the walk into a loop.
        struct stat info {};
        if (lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISREG(info.st_mode))
            total += std::int64_t(info.st_blocks) * 512; // st_blocks counts 512-byte units
        else if (S_ISDIR(info.st_mode))
            total += allocatedBytesBelow(path);
    }
    closedir(dir);
    return total;
}

// remove() deletes files and links, and folders only once they are empty. The -1 makes nftw stop
// at the first failure; entries deleted before it stay deleted.
int removeEntry(const char *path, const struct stat *, int, FTW *)
{
    return remove(path) == 0 ? 0 : -1;
}

// Depth first and physical: links below the folder are removed, never followed.
bool removeTreeWithoutFollowingLinks(const QByteArray &folder)
{
    // 32 caps how many directories nftw holds open at once, not how deep the tree may be.
    return nftw(folder.constData(), removeEntry, 32, FTW_DEPTH | FTW_PHYS) == 0;
}

} // namespace

QString applicationSupportDirectory()
{
    return createdFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Quillora"));
}

QString modelCacheDirectory() { return createdFolder(applicationSupportDirectory() + QStringLiteral("/huggingface")); }

QString recordingsDirectory()
{
    const QString path = createdFolder(applicationSupportDirectory() + QStringLiteral("/recordings"));
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    // 0755 & 077 is 055, so the mode is tightened; 0700 & 077 is 0 and chmod is skipped. chmod
    // follows links, hence the lstat check for a real folder first.
    if (lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0)
        chmod(encoded.constData(), 0700);
    return path;
}

QString recordingsInProgressDirectory() { return applicationSupportDirectory() + QStringLiteral("/recordings-in-progress"); }

QString whisperModelsDirectory() { return applicationSupportDirectory() + QStringLiteral("/whisper-models"); }

QString parakeetModelsDirectory() { return applicationSupportDirectory() + QStringLiteral("/parakeet-models"); }

QString quilloraCacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quillora");
}

QString cachesHuggingFaceDirectory() { return quilloraCacheDirectory() + QStringLiteral("/huggingface"); }

bool liesWithinQuilloraFolders(const QString &folder)
{
    // cleanPath drops a trailing slash, which would otherwise leave fileName() empty.
    const QFileInfo place(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QString name = place.fileName();
    // Empty when the parent doesn't exist, which gives false below. The folder itself need not
    // exist.
    const QString parent = QFileInfo(place.path()).canonicalFilePath();
    if (name.isEmpty() || parent.isEmpty())
        return false;
    const QString judged = parent + QLatin1Char('/') + name;
    for (const QString &root : {applicationSupportDirectory(), quilloraCacheDirectory()}) {
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        // The added slash keeps out the root itself and siblings such as "Quillora-old". A root
        // that doesn't exist has an empty canonical path, and "/" alone would then match every
        // absolute path.
        if (!canonicalRoot.isEmpty() && judged.startsWith(canonicalRoot + QLatin1Char('/')))
            return true;
    }
    return false;
}

void configureModelCacheEnvironment()
{
    // modelCacheDirectory() creates its folder here; "hf-home" is only named.
    qputenv("HF_HUB_CACHE", QFile::encodeName(modelCacheDirectory()));
    qputenv("HF_HOME", QFile::encodeName(applicationSupportDirectory() + QStringLiteral("/hf-home")));
}

std::int64_t measureDirectorySize(const QString &folder) { return allocatedBytesBelow(QFile::encodeName(folder)); }

// Doesn't check where the folder lies; callers ask liesWithinQuilloraFolders() first. After a
// failure part of the tree may already be gone.
Result<std::int64_t, QString> removeDirectoryMeasuringSize(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const QString name = QFileInfo(folder).fileName();
    struct stat info {};
    // lstat also finds a link whose target is missing, so such a link can still be removed.
    if (lstat(path.constData(), &info) != 0)
        return Failure{QStringLiteral("“%1” couldn’t be removed because it doesn’t exist.").arg(name)};
    // A link (to a folder on another disk, or to nothing) goes as a link; what it
    // points to is never entered, so nothing is freed.
    if (S_ISLNK(info.st_mode)) {
        if (unlink(path.constData()) != 0)
            return Failure{QStringLiteral("“%1” couldn’t be removed.").arg(name)};
        return std::int64_t{0};
    }
    if (!S_ISDIR(info.st_mode))
        return Failure{QStringLiteral("“%1” couldn’t be removed because it isn’t a folder.").arg(name)};

    const std::int64_t size = measureDirectorySize(folder);
    if (!removeTreeWithoutFollowingLinks(path))
        return Failure{QStringLiteral("“%1” couldn’t be removed.").arg(name)};
    return size;
}

// Built on the first call and kept for the whole run, so the reference stays valid. Lookups are
// case-sensitive: lower-case the extension first.
const QSet<QString> &videoFileExtensions()
{
    static const QSet<QString> extensions{"mp4", "mov", "m4v", "avi", "mkv", "webm"};
    return extensions;
}

const QSet<QString> &audioFileExtensions()
{
    static const QSet<QString> extensions{"mp3", "m4a", "m4b", "aac", "flac", "wav", "aiff", "aif"};
    return extensions;
}

} // namespace quillora
