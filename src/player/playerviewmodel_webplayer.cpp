// The player model's side of the embedded web player.
#include "player/playerviewmodel.h"

namespace quillora {

void PlayerViewModel::attachYouTubeCoordinator(YouTubePlayerCoordinator *coordinator)
{
    setYoutubeCoordinator(coordinator);
    if (coordinator)
        coordinator->setVolume(m_isMuted ? 0.0f : m_volume);
}

} // namespace quillora
