/*
 * Empties the three texts as soon as the url changes, then fills them from a read on a pool
 * thread. The continuation runs with this object as its context, so the setters stay on its
 * thread, and each signals only a real change.
 */
#include "player/audiometadataloader.h"

#include "player/audiotags.h"

#include <QtConcurrentRun>

namespace quillora {

void AudioMetadataLoader::setUrl(const QUrl &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    // The tags of the previous file do not describe this one.
    setTitle({});
    setArtist({});
    setAlbum({});
    // Raised before the local-file test, so a switch to a remote url also voids a running read.
    // Example: if read 1 ends after read 2 began, 1 != 2 drops it.
    const int readNumber = ++m_readNumber;
    if (!url.isLocalFile())
        return;
    QtConcurrent::run([path = url.toLocalFile()] { return readAudioTags(path); })
        .then(this, [this, readNumber](const AudioTags &tags) {
            if (readNumber != m_readNumber)
                return;
            setTitle(tags.title.value_or(QString()));
            setArtist(tags.artist.value_or(QString()));
            setAlbum(tags.album.value_or(QString()));
        });
}

void AudioMetadataLoader::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void AudioMetadataLoader::setArtist(const QString &artist)
{
    if (m_artist == artist)
        return;
    m_artist = artist;
    Q_EMIT artistChanged();
}

void AudioMetadataLoader::setAlbum(const QString &album)
{
    if (m_album == album)
        return;
    m_album = album;
    Q_EMIT albumChanged();
}

} // namespace quillora
