/*
 * Writes export files and subfolders relative to an open folder descriptor, so each step acts on
 * the folder that was opened even if its path is renamed meanwhile. The object owns its
 * descriptor: a move hands it over and the destructor closes it. Every operation that takes a name
 * first checks that it is a single component, then works through the *at system calls. replaceFile
 * goes through a temporary file and a rename, while addCopy creates its target directly and
 * removes it again when the copy fails.
 */
#include "export/confinedfolder.h"

#include "base/regularfile.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace quillora {
namespace {

// O_NOFOLLOW checks only the last component of a path, which is why names inside the folder are
// opened singly.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A new file, never one that is there, nor a link.
constexpr int newFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// One name directly inside a folder: no separator, no NUL, not "." or "..".
bool isOneName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writeAll(int descriptor, const char *bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size_t(size));
        // A signal can interrupt the call before any byte is written; that is no failure, so the
        // same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A write may take fewer bytes than asked: after 3 of 10, the loop goes on with the
        // remaining 7. A size of zero skips the loop and succeeds.
        bytes += written;
        size -= written;
    }
    return true;
}

} // namespace

Result<ConfinedFolder, ExportError> ConfinedFolder::open(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), folderFlags);
    if (descriptor < 0) {
        const int error = errno;
        // With O_DIRECTORY and O_NOFOLLOW together, a link may be reported as either of these two
        // errors, so both get the same message.
        return Failure{ExportError::couldNotSave(
            path, error == ELOOP || error == ENOTDIR ? QStringLiteral("It is not a folder but a link or a file.")
                                                     : reasonOf(error))};
    }
    return ConfinedFolder(descriptor, path);
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
ConfinedFolder::ConfinedFolder(ConfinedFolder &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path))
{
}

ConfinedFolder &ConfinedFolder::operator=(ConfinedFolder &&other) noexcept
{
    // Without this check a move onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

ExportError ConfinedFolder::failure(const QString &name, int error) const
{
    return ExportError::couldNotSave(filePath(name), reasonOf(error));
}

void ConfinedFolder::removeLink(const QByteArray &name) const
{
    struct stat info {};
    if (::fstatat(m_descriptor, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        ::unlinkat(m_descriptor, name.constData(), 0);
}

Result<ConfinedFolder, ExportError> ConfinedFolder::folder(const QString &name) const
{
    if (!isOneName(name))
        return Failure{failure(name, EINVAL)};
    const QByteArray encoded = QFile::encodeName(name);
    removeLink(encoded);
    // An entry already there is accepted here and judged by the open below, which succeeds for a
    // folder and fails for a plain file.
    if (::mkdirat(m_descriptor, encoded.constData(), 0777) != 0 && errno != EEXIST)
        return Failure{failure(name, errno)};
    const int descriptor = ::openat(m_descriptor, encoded.constData(), folderFlags);
    if (descriptor < 0)
        return Failure{failure(name, errno)};
    return ConfinedFolder(descriptor, filePath(name));
}

Result<void, ExportError> ConfinedFolder::replaceFile(const QString &name, const QByteArray &bytes) const
{
    if (!isOneName(name))
        return Failure{failure(name, EINVAL)};
    // A short name of its own: `name` may already take all a file name's bytes.
    QByteArray temporary;
    int descriptor = -1;
    // Only a name already taken leads to another try, up to 100 in all; any other error ends at
    // once.
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        // Ten characters of prefix and twelve hexadecimal digits make 22 bytes.
        temporary = ".quillora-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
        descriptor = ::openat(m_descriptor, temporary.constData(), newFileFlags, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return Failure{failure(name, errno)};
    }
    if (descriptor < 0)
        return Failure{failure(name, EEXIST)};
    // fsync comes before the rename, so the bytes have been handed to the disk before the final
    // name points at them.
    const bool written = writeAll(descriptor, bytes.constData(), bytes.size()) && ::fsync(descriptor) == 0;
    // Saved now because close and unlinkat may overwrite errno.
    const int writeError = errno;
    ::close(descriptor);
    // The rename replaces the entry at `name` itself, a link included: nothing is followed.
    if (!written || ::renameat(m_descriptor, temporary.constData(), m_descriptor, QFile::encodeName(name).constData()) != 0) {
        const int error = written ? errno : writeError;
        ::unlinkat(m_descriptor, temporary.constData(), 0);
        return Failure{failure(name, error)};
    }
    return {};
}

Result<bool, ExportError> ConfinedFolder::addCopy(const QString &name, const QString &source) const
{
    if (!isOneName(name))
        return Failure{failure(name, EINVAL)};
    QFile input;
    // The source is opened before the target is touched, so an unreadable source leaves even a
    // link at the target name in place.
    if (!openRegularFile(input, source))
        return Failure{ExportError::couldNotOpen(source, QStringLiteral("It is not a file that can be read."))};
    const QByteArray encoded = QFile::encodeName(name);
    removeLink(encoded);
    const int descriptor = ::openat(m_descriptor, encoded.constData(), newFileFlags, 0666);
    if (descriptor < 0) {
        // Links were removed above, so this is normally a file or folder, which is kept and
        // reported as not copied.
        if (errno == EEXIST)
            return false;
        return Failure{failure(name, errno)};
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    bool copied = true;
    for (;;) {
        const qint64 read = input.read(chunk.data(), chunk.size());
        if (read == 0)
            break;
        if (read < 0 || !writeAll(descriptor, chunk.constData(), read)) {
            copied = false;
            break;
        }
    }
    // QFile tells of a failed read only through its own error state, so that becomes EIO;
    // otherwise errno still holds the failed write's reason and must be read before close. The
    // partial file is then removed, or a later addCopy would take it for a finished one.
    const int error = copied ? 0 : (input.error() != QFileDevice::NoError ? EIO : errno);
    ::close(descriptor);
    if (!copied) {
        ::unlinkat(m_descriptor, encoded.constData(), 0);
        return Failure{failure(name, error)};
    }
    return true;
}

} // namespace quillora
