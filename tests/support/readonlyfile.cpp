/*
 * Blocks writing to a file by permission bits, or by chattr's immutable flag when running as root,
 * and undoes it on destruction.
 */
#include "support/readonlyfile.h"
#include "support/waitceiling.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace quillora::test {
namespace {

bool runChattr(const char *flag, const QString &path)
{
    QProcess chattr;
    // "--" ends the options, so a path starting with a dash is still taken as a file.
    chattr.start(QStringLiteral("chattr"), {QString::fromLatin1(flag), QStringLiteral("--"), path});
    return chattr.waitForFinished(waitCeiling()) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
}

bool writable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite);
}

} // namespace

ReadOnlyFile::ReadOnlyFile(QString path) : m_path(std::move(path))
{
    if (::geteuid() == 0)
        m_immutable = runChattr("+i", m_path);
    else
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // An actual open decides, whichever way was used; ReadWrite does not truncate the content.
    m_active = !writable(m_path);
}

ReadOnlyFile::~ReadOnlyFile()
{
    // The flag must go first: an immutable file refuses permission changes.
    if (m_immutable)
        runChattr("-i", m_path);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace quillora::test
