#pragma once

#include "player/webplayer/webplayermessage.h"
#include "player/webplayer/youtubeplayerstate.h"

#include <QJsonValue>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The "playerEvent" object of the web player's channel: the page's bridge script
// posts each message here, and the reports that have the expected shape come out as
// signals, one event-loop turn later so they never run inside the web engine's
// delivery. Everything a page may call is `post`. GUI thread; one per page.
class WebPlayerBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    Q_INVOKABLE void post(const QJsonValue &body);

    // The service's reference of player error codes, named in the diagnostic line.
    static QUrl errorCodeReference();

signals:
    void timeUpdate(double seconds);
    void durationReady(double seconds);
    void stateChange(quillora::YouTubePlayerStates::State state);
    void error(int code);

private:
    void deliver(const WebPlayerMessage &message);
};

} // namespace quillora
