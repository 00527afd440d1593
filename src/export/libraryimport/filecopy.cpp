/*
 * Copies one open file into another through a single 1 MiB buffer, from the current position to
 * the end.
 */
#include "export/libraryimport/filecopy.h"

namespace quillora::LibraryImporter {
namespace {

constexpr qint64 chunkBytes = qint64(1) << 20;

} // namespace

bool copyContents(QFile &from, QFile &to)
{
    QByteArray chunk(qsizetype(chunkBytes), Qt::Uninitialized);
    for (;;) {
        const qint64 read = from.read(chunk.data(), chunk.size());
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        // A short write counts as failure.
        if (to.write(chunk.constData(), read) != read)
            return false;
    }
}

} // namespace quillora::LibraryImporter
