/*
 * Makes or empties the file with owner-only permissions, then has FFmpeg open it by name for
 * writing.
 */
#include "recording/privateoutput.h"

#include <QFile>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillora {

int openPrivateOutput(AVIOContext **context, const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int made = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made < 0)
        return AVERROR(errno);
    // The mode passed to open() applies only to a file it creates, so an existing one is narrowed
    // here. errno is read before close() can change it.
    const int madePrivate = ::fchmod(made, 0600) == 0 ? 0 : AVERROR(errno);
    ::close(made);
    if (madePrivate != 0)
        return madePrivate;
    return avio_open(context, ("file:" + encoded).constData(), AVIO_FLAG_WRITE);
}

} // namespace quillora
