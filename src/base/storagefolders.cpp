#include "base/storagefolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quillora {
namespace {

QString createdFolder(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

std::int64_t allocatedBytesBelow(const QByteArray &folder)
{
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return 0;
    std::int64_t total = 0;
    while (dirent *entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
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

} // namespace

QString applicationSupportDirectory()
{
    return createdFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Quillora"));
}

QString modelCacheDirectory() { return createdFolder(applicationSupportDirectory() + QStringLiteral("/huggingface")); }

QString whisperModelsDirectory() { return applicationSupportDirectory() + QStringLiteral("/whisper-models"); }

QString cachesHuggingFaceDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/huggingface");
}

void configureModelCacheEnvironment()
{
    qputenv("HF_HUB_CACHE", QFile::encodeName(modelCacheDirectory()));
    qputenv("HF_HOME", QFile::encodeName(applicationSupportDirectory() + QStringLiteral("/hf-home")));
}

std::int64_t measureDirectorySize(const QString &folder) { return allocatedBytesBelow(QFile::encodeName(folder)); }

Result<std::int64_t, QString> removeDirectoryMeasuringSize(const QString &folder)
{
    const std::int64_t size = measureDirectorySize(folder);
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return Failure{QStringLiteral("“%1” couldn’t be removed because it doesn’t exist.").arg(info.fileName())};
    if (!QDir(folder).removeRecursively())
        return Failure{QStringLiteral("“%1” couldn’t be removed.").arg(info.fileName())};
    return size;
}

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
