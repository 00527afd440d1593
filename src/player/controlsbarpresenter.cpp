/*
 * Reads what the bar displays from the player model each time a getter is called, keeping only a
 * guarded pointer to the model, the connections to it and the theater flag. Setting a model ties
 * its signals to two notifications, one for time and one for the other state, and bindings then
 * read the getters again. Commands go the other way as calls on the model and emit nothing here,
 * so their effect reaches the bar through the model's signals. Without a model the getters fall
 * back to defaults and the commands do nothing.
 */
#include "player/controlsbarpresenter.h"

#include "base/storagefolders.h"
#include "base/timelabel.h"
#include "ui/keytext.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

// Used for shortcuts with modifier keys, whose symbols go through keyText first. Both places are
// filled in one arg call, so a percent sign in the label is not taken for a marker.
QString withKey(const char *label, QStringView key)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(label), keyText(key));
}

} // namespace

ControlsBarPresenter::ControlsBarPresenter(QObject *parent) : QObject(parent) {}

bool ControlsBarPresenter::isAudioFile(const VideoSource &source)
{
    if (!source.isLocal())
        return false;
    // The suffix is what follows the last dot, lower-cased before the lookup: "Talk.v2.MP3" is
    // looked up as "mp3". A file without an extension gives an empty suffix.
    return audioFileExtensions().contains(QFileInfo(source.url().path()).suffix().toLower());
}

QString ControlsBarPresenter::formatRate(double rate)
{
    // Whole rates leave early, so 2 gives "2". The rest are rounded to two decimals and then
    // stripped of trailing zeros: 1.5 becomes "1.50", then "1.5", while 1.25 stays as it is.
    if (rate == std::floor(rate))
        return QString::number(rate, 'f', 0);
    QString text = QString::number(rate, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    // Reached when rounding leaves no decimals: 1.996 becomes "2.00", then "2." and finally "2".
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString ControlsBarPresenter::volumeSymbolName(bool isMuted, double volume)
{
    // Zero is tested before the ranges, otherwise silence would show one wave. The upper bounds
    // are exclusive: 0.33 already shows two waves and 0.66 three.
    if (isMuted || volume == 0)
        return QStringLiteral("speaker.slash.fill");
    if (volume < 0.33)
        return QStringLiteral("speaker.wave.1.fill");
    if (volume < 0.66)
        return QStringLiteral("speaker.wave.2.fill");
    return QStringLiteral("speaker.wave.3.fill");
}

double ControlsBarPresenter::skipTarget(double current, double step, double duration)
{
    // Going back is held at 0 and going forward at the length: from 3 a step of -5 lands on 0, and
    // from 97 of 100 a step of 10 lands on 100.
    const double target = current + step;
    if (step < 0)
        return std::max(target, 0.0);
    // An unknown length is no end to stop at: clamping to it would jump to the start.
    return duration > 0 ? std::min(target, duration) : target;
}

void ControlsBarPresenter::setViewModel(PlayerViewModel *model)
{
    if (m_viewModel == model)
        return;
    // A previous model may still be alive, and without this its signals would keep refreshing a
    // bar that now shows another one. Disconnecting a connection whose model is already gone does
    // no harm.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_viewModel = model;
    if (model) {
        // The loop deduces a single member pointer type from the list, so only signals with the
        // same parameters can be added to it.
        for (auto changed : {&PlayerViewModel::currentTimeChanged, &PlayerViewModel::durationChanged})
            m_connections.append(connect(model, changed, this, &ControlsBarPresenter::timeChanged));
        // A getter notified by stateChanged stays stale in QML unless the model signal behind it
        // is in this list; add one here when a getter starts to read something new.
        for (auto changed : {&PlayerViewModel::isPlayingChanged, &PlayerViewModel::playbackRateChanged,
                             &PlayerViewModel::volumeChanged, &PlayerViewModel::isMutedChanged,
                             &PlayerViewModel::videoSourceChanged, &PlayerViewModel::currentVideoChanged,
                             &PlayerViewModel::capturedFramesChanged, &PlayerViewModel::isCapturingChanged,
                             &PlayerViewModel::isGeneratingTimelineChanged, &PlayerViewModel::transcriptChanged,
                             &PlayerViewModel::showCaptionsChanged, &PlayerViewModel::playlistPositionChanged,
                             &PlayerViewModel::playlistVideosChanged})
            m_connections.append(connect(model, changed, this, &ControlsBarPresenter::stateChanged));
    }
    // Sent only after the pointer and connections are swapped, so a handler already reads the new
    // model. The other two follow because every value derived from the model may differ now, also
    // when it was set to null.
    emit viewModelChanged();
    emit timeChanged();
    emit stateChanged();
}

void ControlsBarPresenter::setIsTheaterMode(bool theater)
{
    if (m_isTheaterMode == theater)
        return;
    m_isTheaterMode = theater;
    emit isTheaterModeChanged();
}

// ---- what the bar shows ----

QString ControlsBarPresenter::timeText() const
{
    const double current = m_viewModel ? m_viewModel->currentTime() : 0;
    const double duration = m_viewModel ? m_viewModel->duration() : 0;
    return QStringLiteral("%1 / %2").arg(QString::fromStdString(timeLabel(current)),
                                         QString::fromStdString(timeLabel(duration)));
}

double ControlsBarPresenter::progress() const
{
    // Written as a negated comparison so that a NaN length is caught along with 0 and negative
    // ones, before the division.
    if (!m_viewModel || !(m_viewModel->duration() > 0))
        return 0;
    return m_viewModel->currentTime() / m_viewModel->duration();
}

std::optional<int> ControlsBarPresenter::playlistIndex() const
{
    // A value here implies that a model is set, which is why the callers use m_viewModel without
    // another check once they hold an index.
    return m_viewModel ? m_viewModel->currentPlaylistIndex() : std::nullopt;
}

bool ControlsBarPresenter::showsPlaylistControls() const { return m_viewModel && m_viewModel->hasPlaylist(); }

bool ControlsBarPresenter::previousEnabled() const
{
    const auto index = playlistIndex();
    return index && *index >= 1;
}

bool ControlsBarPresenter::nextEnabled() const
{
    const auto index = playlistIndex();
    // The size is made a signed int before 1 is subtracted, so an empty list gives -1 and not a
    // huge unsigned number. With 7 videos, index 5 has a next one and index 6 has none.
    return index && *index < int(m_viewModel->playlistVideos().size()) - 1;
}

QString ControlsBarPresenter::playlistPosition() const
{
    const auto index = playlistIndex();
    if (!showsPlaylistControls() || !index)
        return {};
    return QStringLiteral("%1/%2").arg(*index + 1).arg(m_viewModel->playlistVideos().size());
}

QString ControlsBarPresenter::playPauseSymbol() const
{
    return m_viewModel && m_viewModel->isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString ControlsBarPresenter::playPauseTooltip() const
{
    return m_viewModel && m_viewModel->isPlaying() ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)");
}

bool ControlsBarPresenter::showsCapture() const
{
    // Needs an open video that is not a local audio file; a remote source passes, since
    // isAudioFile is false for it.
    return m_viewModel && m_viewModel->currentVideo() && !isAudioFile(m_viewModel->videoSource());
}

QString ControlsBarPresenter::captureSymbol() const
{
    return m_viewModel && m_viewModel->isCapturing() ? QStringLiteral("camera.fill") : QStringLiteral("camera");
}

// True without a model too; the button is then governed by showsCapture, which is false.
bool ControlsBarPresenter::captureEnabled() const { return !m_viewModel || !m_viewModel->isCapturing(); }

bool ControlsBarPresenter::showsAutoDetect() const
{
    // showsCapture comes first because it also proves the model is set for the two calls after it.
    // The offer goes away once the video has a captured frame.
    return showsCapture() && m_viewModel->videoSource().isLocal() && m_viewModel->capturedFrames().empty();
}

QString ControlsBarPresenter::autoDetectSymbol() const
{
    return m_viewModel && m_viewModel->isGeneratingTimeline() ? QStringLiteral("timelapse")
                                                              : QStringLiteral("film.stack");
}

bool ControlsBarPresenter::autoDetectEnabled() const { return !m_viewModel || !m_viewModel->isGeneratingTimeline(); }

bool ControlsBarPresenter::showsCaptionsToggle() const { return m_viewModel && !m_viewModel->transcript().empty(); }

bool ControlsBarPresenter::captionsOn() const { return m_viewModel && m_viewModel->showCaptions(); }

QString ControlsBarPresenter::captionsSymbol() const
{
    return captionsOn() ? QStringLiteral("captions.bubble.fill") : QStringLiteral("captions.bubble");
}

QString ControlsBarPresenter::captionsTooltip() const
{
    return captionsOn() ? QStringLiteral("Hide captions (C)") : QStringLiteral("Show captions (C)");
}

QString ControlsBarPresenter::theaterSymbol() const
{
    return m_isTheaterMode ? QStringLiteral("sidebar.right") : QStringLiteral("rectangle.fill.on.rectangle.fill");
}

QString ControlsBarPresenter::theaterTooltip() const
{
    return m_isTheaterMode ? QStringLiteral("Show panel (T)") : QStringLiteral("Theater mode (T)");
}

QString ControlsBarPresenter::rateLabel() const
{
    return formatRate(m_viewModel ? m_viewModel->playbackRate() : 1.0) + u'x';
}

QStringList ControlsBarPresenter::rateMenuLabels()
{
    QStringList labels;
    // Keeps the order of playbackRates, since chooseRate takes a position in this list as its
    // index into that array.
    for (double rate : playbackRates)
        labels.append(formatRate(rate) + u'x');
    return labels;
}

QString ControlsBarPresenter::muteSymbol() const
{
    // The fallback stands for unmuted at full volume and so agrees with volumeSliderValue, which
    // gives 1 without a model.
    return m_viewModel ? volumeSymbolName(m_viewModel->isMuted(), m_viewModel->volume())
                       : volumeSymbolName(false, 1);
}

QString ControlsBarPresenter::muteTooltip() const
{
    return m_viewModel && m_viewModel->isMuted() ? QStringLiteral("Unmute (M)") : QStringLiteral("Mute (M)");
}

double ControlsBarPresenter::volumeSliderValue() const
{
    if (!m_viewModel)
        return 1;
    return m_viewModel->isMuted() ? 0 : m_viewModel->volume();
}

// Shortcuts with modifiers are built by withKey; those with a bare arrow key are written out in
// the text.
QString ControlsBarPresenter::previousTooltip() { return withKey("Previous video", u"⇧⌘←"); }
QString ControlsBarPresenter::backTenTooltip() { return withKey("Back 10s", u"⌘←"); }
QString ControlsBarPresenter::backFiveTooltip() { return QStringLiteral("Back 5s (←)"); }
QString ControlsBarPresenter::forwardFiveTooltip() { return QStringLiteral("Forward 5s (→)"); }
QString ControlsBarPresenter::forwardTenTooltip() { return withKey("Forward 10s", u"⌘→"); }
QString ControlsBarPresenter::nextTooltip() { return withKey("Next video", u"⇧⌘→"); }
QString ControlsBarPresenter::captureTooltip() { return withKey("Capture frame", u"⌃⌥⌘S"); }
QString ControlsBarPresenter::autoDetectTooltip() { return QStringLiteral("Auto-detect slides/board changes"); }

// ---- commands ----

void ControlsBarPresenter::previousVideo()
{
    const auto index = playlistIndex();
    // Repeats the bound of previousEnabled, because the command can be invoked whatever the button
    // shows. At the first video it does nothing and does not wrap around.
    if (index && *index >= 1)
        m_viewModel->openVideo(m_viewModel->playlistVideos()[size_t(*index - 1)]);
}

void ControlsBarPresenter::nextVideo()
{
    const auto index = playlistIndex();
    // Same bound as nextEnabled, which keeps the subscript inside the list; the last video has no
    // successor.
    if (index && *index < int(m_viewModel->playlistVideos().size()) - 1)
        m_viewModel->openVideo(m_viewModel->playlistVideos()[size_t(*index + 1)]);
}

void ControlsBarPresenter::skip(double seconds)
{
    if (m_viewModel)
        m_viewModel->seek(skipTarget(m_viewModel->currentTime(), seconds, m_viewModel->duration()));
}

void ControlsBarPresenter::togglePlayPause()
{
    if (m_viewModel)
        m_viewModel->togglePlayPause();
}

void ControlsBarPresenter::captureFrame()
{
    if (m_viewModel)
        m_viewModel->captureFrame();
}

void ControlsBarPresenter::generateVisualTimeline()
{
    if (m_viewModel)
        m_viewModel->generateVisualTimeline();
}

void ControlsBarPresenter::toggleCaptions()
{
    if (m_viewModel)
        m_viewModel->setShowCaptions(!m_viewModel->showCaptions());
}

void ControlsBarPresenter::toggleMute()
{
    if (m_viewModel)
        m_viewModel->toggleMute();
}

void ControlsBarPresenter::setVolume(double volume)
{
    // The value is passed on without clamping; only its type narrows to float.
    if (m_viewModel)
        m_viewModel->setVolume(float(volume));
}

void ControlsBarPresenter::chooseRate(int index)
{
    // An index outside the menu is ignored. Index 3 sets 1.25, and the conversion to float loses
    // nothing because the rates are multiples of a quarter.
    if (m_viewModel && index >= 0 && index < int(std::size(playbackRates)))
        m_viewModel->setPlaybackRate(float(playbackRates[index]));
}

void ControlsBarPresenter::scrub(double x, double width)
{
    if (!m_viewModel || !(width > 0))
        return;
    // A drag can leave the bar at either end, so the fraction is clamped: on a width of 400, x =
    // -20 gives 0 and x = 100 gives 0.25, which is 20 seconds into a video of 80.
    const double fraction = std::clamp(x / width, 0.0, 1.0);
    m_viewModel->seek(fraction * m_viewModel->duration());
}

} // namespace quillora
