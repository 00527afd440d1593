/*
 * Turns the JSON bodies posted by the player page into typed signals. A body is parsed at once in
 * post, and only a valid report is queued for deliver, which emits the one signal that fits its
 * type.
 */
#include "player/webplayer/webplayerbridge.h"

#include <QMetaObject>
#include <QPointer>

#include <cstdio>

namespace quillora {

void WebPlayerBridge::post(const QJsonValue &body)
{
    const std::optional<WebPlayerMessage> message = readWebPlayerMessage(body);
    if (!message)
        return;
    // The lambda holds its own copy of the report, since the parsed one is gone when post returns.
    // With this as context, Qt drops the call if the bridge is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, report = *message] { deliver(report); }, Qt::QueuedConnection);
}

QUrl WebPlayerBridge::errorCodeReference()
{
    return QUrl(QStringLiteral("https://developers.google.com/youtube/iframe_api_reference#onError"));
}

void WebPlayerBridge::deliver(const WebPlayerMessage &message)
{
    if (const auto *time = std::get_if<WebPlayerTimeUpdate>(&message)) {
        emit timeUpdate(time->seconds);
    } else if (const auto *duration = std::get_if<WebPlayerDurationReady>(&message)) {
        emit durationReady(duration->seconds);
    } else if (const auto *state = std::get_if<WebPlayerStateChange>(&message)) {
        emit stateChange(state->state);
    } else if (const auto *failure = std::get_if<WebPlayerError>(&message)) {
        const QByteArray line = "[YouTubePlayer] IFrame error " + QByteArray::number(failure->code) + " — see "
            + errorCodeReference().toEncoded() + '\n';
        std::fputs(line.constData(), stdout);
        // Flushed so the line shows at once even when stdout is a buffered pipe.
        std::fflush(stdout);
        emit error(failure->code);
    }
}

} // namespace quillora
