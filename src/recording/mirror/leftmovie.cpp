#include "recording/mirror/leftmovie.h"

#include "recording/mirror/h264movie.h"
#include "recording/mixer/mediainput.h"
#include "recording/recordinglogging.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace quillora {
namespace {

struct BoxHeader {
    QByteArray type;
    qint64 size = 0; // header included; 0 for "to the end of the file"
};

// The header of the box at the file's position; none when it is cut short.
std::optional<BoxHeader> readBoxHeader(QIODevice &file)
{
    const QByteArray head = file.read(8);
    if (head.size() < 8)
        return std::nullopt;
    BoxHeader box{head.mid(4, 4), qFromBigEndian<quint32>(head.constData())};
    if (box.size == 1) {
        const QByteArray large = file.read(8);
        if (large.size() < 8)
            return std::nullopt;
        box.size = qint64(qFromBigEndian<quint64>(large.constData()));
    }
    return box;
}

} // namespace

qint64 wholeFragmentsLength(QIODevice &file)
{
    const qint64 length = file.size();
    qint64 at = 0;
    qint64 whole = 0;        // the end of the last box that ends a whole piece
    bool inFragment = false; // a "moof" was read whose "mdat" has not come yet
    while (at < length) {
        if (!file.seek(at))
            break;
        const std::optional<BoxHeader> box = readBoxHeader(file);
        // A box "to the end" is only ever the last one a writer finished; one that
        // claims less than its header, or more than the file, is where writing stopped.
        if (!box || box->size == 0 || box->size < 8 || at + box->size > length)
            break;
        at += box->size;
        if (box->type == "moof") {
            inFragment = true;
        } else if (box->type == "mdat") {
            inFragment = false;
            whole = at;
        } else if (!inFragment) {
            whole = at;
        }
    }
    return whole;
}

std::optional<LeftMovie> readLeftMovie(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return std::nullopt;
        const qint64 whole = wholeFragmentsLength(file);
        if (whole < file.size()) {
            qCInfo(lcRecording).noquote() << "Cut an unfinished movie back to its whole fragments:" << path
                                          << file.size() << "→" << whole << "bytes";
            if (!file.resize(whole))
                return std::nullopt;
        }
    }
    auto opened = openMediaInput(path);
    if (!opened) {
        qCWarning(lcRecording).noquote() << "A movie a recording left can't be read:" << opened.error().description();
        return std::nullopt;
    }
    const AVFormatContext &format = **opened;
    const AVDictionaryEntry *tag = av_dict_get(format.metadata, H264Movie::firstHostTimeTag, nullptr, 0);
    bool known = false;
    const HostTime firstHostTime = tag ? QByteArray(tag->value).toULongLong(&known) : 0;
    const double seconds = containerSeconds(format);
    if (!known || seconds <= 0) {
        qCWarning(lcRecording).noquote() << "A movie a recording left holds no picture it can be laid under its "
                                            "sound with:"
                                         << path;
        return std::nullopt;
    }
    return LeftMovie{path, firstHostTime, seconds};
}

} // namespace quillora
