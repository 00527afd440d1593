#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// What the web player's error screen says about a player error code (-1: the
// player sent none).
QString youtubeErrorMessage(int code);

// The error screen's texts and link for QML, as the singleton `YouTubeErrorText`.
class YouTubeErrorText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString message(int code) const { return youtubeErrorMessage(code); }
    // The watch page of `videoId` on the service's https watch address.
    Q_INVOKABLE QUrl watchPage(const QString &videoId) const;
};

} // namespace quillora
