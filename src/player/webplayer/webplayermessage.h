#pragma once

#include "player/webplayer/youtubeplayerstate.h"

#include <QJsonValue>

#include <optional>
#include <variant>

namespace quillora {

// One report of the embedded player page, as the "playerEvent" channel carries it:
// {type, data} with "timeUpdate" {time}, "durationReady" {duration},
// "stateChange" {state} or "error" {code}.
struct WebPlayerTimeUpdate {
    double seconds;
};
struct WebPlayerDurationReady {
    double seconds;
};
struct WebPlayerStateChange {
    YouTubePlayerState state;
};
struct WebPlayerError {
    int code; // -1 when the page sent no whole number
};
using WebPlayerMessage = std::variant<WebPlayerTimeUpdate, WebPlayerDurationReady, WebPlayerStateChange, WebPlayerError>;

// The report in a message body; none for any other shape or type. Times and
// durations must be finite and not negative: they end up in the library's records.
std::optional<WebPlayerMessage> readWebPlayerMessage(const QJsonValue &body);

} // namespace quillora
