#pragma once

#include <QObject>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillora {

// The states the embedded web player reports, by the names its page sends.
namespace YouTubePlayerStates {
Q_NAMESPACE
QML_NAMED_ELEMENT(YouTubePlayerState)

enum class State { Unstarted, Ended, Playing, Paused, Buffering, Cued, Unknown };
Q_ENUM_NS(State)

} // namespace YouTubePlayerStates

using YouTubePlayerState = YouTubePlayerStates::State;

// "unstarted", "ended", "playing", "paused", "buffering", "cued" or "unknown"; none
// for any other name.
std::optional<YouTubePlayerState> youtubePlayerStateFromName(QStringView name);

} // namespace quillora
