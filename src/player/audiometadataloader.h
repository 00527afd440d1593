#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The title, artist and album of the audio file a view shows, read off the GUI thread
// whenever the file changes. A read that finishes after the file changed again,
// or after the loader has gone with its view, is dropped.
class AudioMetadataLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    // Empty until the file's tags name one.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY artistChanged)
    Q_PROPERTY(QString album READ album NOTIFY albumChanged)

public:
    using QObject::QObject;

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QString album() const { return m_album; }

Q_SIGNALS:
    void urlChanged();
    void titleChanged();
    void artistChanged();
    void albumChanged();

private:
    void setTitle(const QString &title);
    void setArtist(const QString &artist);
    void setAlbum(const QString &album);

    QUrl m_url;
    QString m_title;
    QString m_artist;
    QString m_album;
    // Tells a read for the current file from one for an earlier file.
    int m_readNumber = 0;
};

} // namespace quillora
