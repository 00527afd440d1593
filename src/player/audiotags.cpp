/*
 * Opens a media file with FFmpeg and folds its metadata dictionaries, the container's first, into
 * one result that later dictionaries may overwrite.
 */
#include "player/audiotags.h"

#include "transcription/ffmpeghandles.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <QFile>

namespace quillora {
namespace {

void takeTags(const AVDictionary *tags, AudioTags &found)
{
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        // Lower-cased, so a key written "TITLE" matches as well.
        const QString key = QString::fromUtf8(entry->key).toLower();
        const QString value = QString::fromUtf8(entry->value);
        // Skipping empty values keeps a blank stream title from wiping out the container's.
        if (value.isEmpty())
            continue;
        if (key == QLatin1String("title"))
            found.title = value;
        else if (key == QLatin1String("artist"))
            found.artist = value;
        else if (key == QLatin1String("album"))
            found.album = value;
    }
}

} // namespace

AudioTags readAudioTags(const QString &path)
{
    AVFormatContext *opened = nullptr;
    // A failed avformat_open_input leaves nothing to free, so the owning handle is made only after
    // success.
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    const ffmpeg::FormatContextPtr format(opened);
    AudioTags found;
    takeTags(format->metadata, found);
    for (unsigned i = 0; i < format->nb_streams; ++i)
        takeTags(format->streams[i]->metadata, found);
    return found;
}

} // namespace quillora
