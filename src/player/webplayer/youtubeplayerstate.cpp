/*
 * Looks a state name up in a small fixed table by exact, case-sensitive comparison, so "playing"
 * is found and "Playing" is not.
 */
#include "player/webplayer/youtubeplayerstate.h"

namespace quillora {

std::optional<YouTubePlayerState> youtubePlayerStateFromName(QStringView name)
{
    struct Named {
        QStringView name;
        YouTubePlayerState state;
    };
    static constexpr Named names[] = {
        {u"unstarted", YouTubePlayerState::Unstarted}, {u"ended", YouTubePlayerState::Ended},
        {u"playing", YouTubePlayerState::Playing},     {u"paused", YouTubePlayerState::Paused},
        {u"buffering", YouTubePlayerState::Buffering}, {u"cued", YouTubePlayerState::Cued},
        {u"unknown", YouTubePlayerState::Unknown},
    };
    for (const Named &named : names) {
        if (named.name == name)
            return named.state;
    }
    // A name outside the table gives no value, which differs from the page itself reporting
    // "unknown".
    return std::nullopt;
}

} // namespace quillora
