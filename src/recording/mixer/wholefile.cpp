/*
 * Derives the hidden working name from the destination, then either renames the file into place or
 * removes it on destruction.
 */
#include "recording/mixer/wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillora {
namespace {

constexpr QLatin1StringView partialSuffix(".partial");

} // namespace

WholeFile::WholeFile(QString destination) : m_destination(std::move(destination))
{
    // "/a/talk.m4a" is written as "/a/.talk.m4a.partial": the same directory, since a rename
    // cannot cross file systems.
    const QFileInfo info(m_destination);
    m_writing = info.path() + QStringLiteral("/.") + info.fileName() + partialSuffix;
}

WholeFile::~WholeFile()
{
    if (!m_committed)
        QFile::remove(m_writing);
}

Result<void, QString> WholeFile::commit()
{
    // rename(2) replaces the destination in one step.
    if (std::rename(QFile::encodeName(m_writing).constData(), QFile::encodeName(m_destination).constData()) != 0)
        return Failure{QString::fromLocal8Bit(std::strerror(errno))};
    m_committed = true;
    return {};
}

bool WholeFile::isPartialName(const QString &name)
{
    // Something must stand between the dot and the suffix, so "..partial" is refused.
    return name.startsWith(u'.') && name.endsWith(partialSuffix) && name.size() > partialSuffix.size() + 1;
}

} // namespace quillora
