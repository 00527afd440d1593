#include "base/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillora {
namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int noFollowFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Hands `fd` to `file` when it is a regular file, closing it otherwise.
bool adoptRegularFile(QFile &file, int fd)
{
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // Reads of a regular file never wait; its reads then behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

bool openRegularFile(QFile &file, const QString &path)
{
    return adoptRegularFile(file, ::open(QFile::encodeName(path).constData(), noFollowFlags));
}

bool openRegularFileThroughLinks(QFile &file, const QString &path)
{
    return adoptRegularFile(file, ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool openRegularFileIn(QFile &file, const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(u'/'))
        return false;
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    const int fd = ::openat(folderFd, QFile::encodeName(name).constData(), noFollowFlags);
    ::close(folderFd);
    return adoptRegularFile(file, fd);
}

} // namespace quillora
