// Playback control of the player model: seeking, the position timer and the
// item's length, for the local player and the web player alike.
#include "player/playerviewmodel.h"

#include "player/webplayerscripts.h"

#include <algorithm>
#include <cmath>

namespace quillora {

void PlayerViewModel::runWebScript(const QString &script)
{
    if (m_youtubeCoordinator && m_youtubeCoordinator->hasWebView())
        m_youtubeCoordinator->runScript(script);
}

void PlayerViewModel::seek(double seconds)
{
    // Times also come from AI replies: a NaN or an infinity goes nowhere, and a
    // negative time means the start.
    if (!std::isfinite(seconds))
        return;
    seconds = std::max(seconds, 0.0);
    if (m_videoSource.isYouTube()) {
        runWebScript(seekScript(seconds));
    } else if (m_videoSource.isLocal()) {
        m_player->seek(seconds);
        m_timeObserver.tickNow();
    }
}

void PlayerViewModel::startPositionSaveTimer()
{
    m_positionSaveTimer = m_clock->start(std::chrono::seconds(5), true, [this] {
        if (m_currentVideo)
            (void)m_database.updateLastPosition(m_currentTime, m_currentVideo->id);
    });
}

void PlayerViewModel::updateDuration(double seconds)
{
    setDuration(seconds);
    if (!m_currentVideo)
        return;
    (void)m_database.updateDuration(seconds, m_currentVideo->id);
    Video patched = *m_currentVideo;
    patched.durationSeconds = seconds;
    setCurrentVideo(std::move(patched));
}

} // namespace quillora
