// Playback control of the player model: seeking, the position timer and the
// item's length, for the local player and the web player alike, and what the page
// says when the local player cannot play its file.
#include "player/playerviewmodel.h"

#include "player/playerlogging.h"
#include "player/soundserverprobe.h"
#include "player/webplayer/webplayerscripts.h"

#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

using namespace std::chrono_literals;

// A server on this computer answers at once; one that takes longer is not serving.
constexpr auto soundServerDeadline = 2s;

QString playbackFailureText(const QString &fileName, const QString &reason)
{
    const QString cannotPlay = QStringLiteral("Quillora can't play “%1”").arg(fileName);
    return reason.isEmpty() ? cannotPlay + u'.' : cannotPlay + QStringLiteral(": ") + reason;
}

// The backend words a lost sound output as the file's failure; it is not the file's.
QString soundServerDownText(const QString &fileName, const QString &reason)
{
    const QString text =
        QStringLiteral("“%1” can't be played: the computer's sound server isn't answering").arg(fileName);
    return (reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + u')')
        + QStringLiteral(". Press Play once it runs again.");
}

} // namespace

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

void PlayerViewModel::togglePlayPause()
{
    if (m_videoSource.isYouTube()) {
        // The page reports its new state; the flag follows that report.
        runWebScript(m_isPlaying ? QStringLiteral("pauseVideo()") : QStringLiteral("playVideo()"));
        return;
    }
    if (!m_videoSource.isLocal())
        return;
    if (m_player->rate() > 0) {
        m_player->pause();
    } else {
        m_player->play();
        m_player->setRate(m_playbackRate);
    }
    followLocalPlaying();
}

void PlayerViewModel::followLocalPlaying()
{
    const bool playing = m_player->rate() > 0;
    setIsPlaying(playing);
    // Playing again, the file is no longer one that cannot play.
    if (playing)
        setPlaybackFailure({});
}

void PlayerViewModel::onLocalPlaybackFailed(const QString &reason)
{
    // A web video leaves the local player without an item: nothing of it is on show.
    if (!m_videoSource.isLocal())
        return;
    // Whose failure it is: the sound server's when it does not answer, else the file's.
    const QString fileName = m_videoSource.url().fileName();
    QtConcurrent::run([] { return soundServerAnswers(soundServerDeadline); })
        .then(this, [this, fileName, reason, clears = m_playbackFailureClears](bool answers) {
            if (clears != m_playbackFailureClears)
                return; // another item opened, or the file plays again
            if (!answers)
                qCWarning(lcPlayer) << "The sound server does not answer; the player failed with" << reason;
            setPlaybackFailure(answers ? playbackFailureText(fileName, reason) : soundServerDownText(fileName, reason));
        });
}

void PlayerViewModel::setPlaybackRate(float rate)
{
    setStoredPlaybackRate(rate);
    if (m_videoSource.isLocal() && m_isPlaying)
        m_player->setRate(rate);
    else if (m_videoSource.isYouTube())
        runWebScript(playbackRateScript(rate));
}

void PlayerViewModel::setVolume(float volume)
{
    // The web player's bridge turns the volume into a whole percentage, which a
    // NaN or an out-of-range value would break.
    if (!std::isfinite(volume))
        return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    setStoredVolume(volume);
    setIsMuted(volume == 0.0f);
    if (m_videoSource.isYouTube()) {
        if (m_youtubeCoordinator)
            m_youtubeCoordinator->setVolume(volume);
    } else if (m_videoSource.isLocal()) {
        m_player->setVolume(volume);
    }
}

void PlayerViewModel::toggleMute()
{
    if (m_isMuted) {
        setIsMuted(false);
        setVolume(m_volume > 0 ? m_volume : 1.0f);
        return;
    }
    // The chosen volume stays, so unmuting brings it back.
    setIsMuted(true);
    m_player->setVolume(0);
    if (m_youtubeCoordinator)
        m_youtubeCoordinator->setVolume(0);
}

std::optional<int> PlayerViewModel::currentPlaylistIndex() const
{
    if (!m_currentVideo)
        return std::nullopt;
    const std::vector<Video> &videos = playlistVideos();
    const auto found = std::find_if(videos.begin(), videos.end(),
                                    [&](const Video &video) { return video.id == m_currentVideo->id; });
    if (found == videos.end())
        return std::nullopt;
    return int(found - videos.begin());
}

void PlayerViewModel::playPreviousInPlaylist()
{
    const auto index = currentPlaylistIndex();
    if (index && *index > 0) {
        const Video previous = playlistVideos()[size_t(*index - 1)];
        openVideo(previous);
    }
}

void PlayerViewModel::playNextInPlaylist()
{
    const auto index = currentPlaylistIndex();
    if (index && size_t(*index) + 1 < playlistVideos().size()) {
        const Video next = playlistVideos()[size_t(*index + 1)];
        openVideo(next);
    }
}

void PlayerViewModel::attachVideoOutput(QObject *videoOutput)
{
    m_player->setVideoOutput(videoOutput);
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
