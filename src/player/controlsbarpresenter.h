#pragma once

#include "player/playerviewmodel.h"
#include "player/videosource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// What the controls bar under the player shows and does: which controls exist, when
// they are enabled, their symbols, tooltips and texts, and the commands behind
// them, each a call on the player model. The window's theater flag comes in from
// outside; the bar flips it through its own signal.
class ControlsBarPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool isTheaterMode READ isTheaterMode WRITE setIsTheaterMode NOTIFY isTheaterModeChanged)

    // Position and length, which change several times a second.
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeChanged)
    // The played fraction: not clamped, 0 while the length is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY timeChanged)

    Q_PROPERTY(bool showsPlaylistControls READ showsPlaylistControls NOTIFY stateChanged)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY stateChanged)
    // "3/7"; empty while the open video has no place in a playlist.
    Q_PROPERTY(QString playlistPosition READ playlistPosition NOTIFY stateChanged)
    Q_PROPERTY(QString playPauseSymbol READ playPauseSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString playPauseTooltip READ playPauseTooltip NOTIFY stateChanged)
    Q_PROPERTY(bool showsCapture READ showsCapture NOTIFY stateChanged)
    Q_PROPERTY(QString captureSymbol READ captureSymbol NOTIFY stateChanged)
    Q_PROPERTY(bool captureEnabled READ captureEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showsAutoDetect READ showsAutoDetect NOTIFY stateChanged)
    Q_PROPERTY(QString autoDetectSymbol READ autoDetectSymbol NOTIFY stateChanged)
    Q_PROPERTY(bool autoDetectEnabled READ autoDetectEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showsCaptionsToggle READ showsCaptionsToggle NOTIFY stateChanged)
    Q_PROPERTY(bool captionsOn READ captionsOn NOTIFY stateChanged)
    Q_PROPERTY(QString captionsSymbol READ captionsSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString captionsTooltip READ captionsTooltip NOTIFY stateChanged)
    Q_PROPERTY(QString theaterSymbol READ theaterSymbol NOTIFY isTheaterModeChanged)
    Q_PROPERTY(QString theaterTooltip READ theaterTooltip NOTIFY isTheaterModeChanged)
    Q_PROPERTY(QString rateLabel READ rateLabel NOTIFY stateChanged)
    Q_PROPERTY(QStringList rateMenuLabels READ rateMenuLabels CONSTANT)
    Q_PROPERTY(QString muteSymbol READ muteSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString muteTooltip READ muteTooltip NOTIFY stateChanged)
    // 0 while muted, else the volume.
    Q_PROPERTY(double volumeSliderValue READ volumeSliderValue NOTIFY stateChanged)

    Q_PROPERTY(QString previousTooltip READ previousTooltip CONSTANT)
    Q_PROPERTY(QString backTenTooltip READ backTenTooltip CONSTANT)
    Q_PROPERTY(QString backFiveTooltip READ backFiveTooltip CONSTANT)
    Q_PROPERTY(QString forwardFiveTooltip READ forwardFiveTooltip CONSTANT)
    Q_PROPERTY(QString forwardTenTooltip READ forwardTenTooltip CONSTANT)
    Q_PROPERTY(QString nextTooltip READ nextTooltip CONSTANT)
    Q_PROPERTY(QString captureTooltip READ captureTooltip CONSTANT)
    Q_PROPERTY(QString autoDetectTooltip READ autoDetectTooltip CONSTANT)

public:
    // The rates the menu offers, in menu order.
    static constexpr double playbackRates[] = {0.5, 0.75, 1, 1.25, 1.5, 1.75, 2};

    explicit ControlsBarPresenter(QObject *parent = nullptr);

    // ---- the bar's rules ----
    // A local file whose extension, in any case, is an audio one.
    static bool isAudioFile(const VideoSource &source);
    // A whole rate without decimals, any other with as many as it needs, at most two.
    static QString formatRate(double rate);
    static QString volumeSymbolName(bool isMuted, double volume);
    // Where a skip of `step` seconds (negative: back) from `current` lands: never
    // before the start, and past the end only while the length is unknown (0).
    static double skipTarget(double current, double step, double duration);

    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    void setViewModel(PlayerViewModel *model);
    bool isTheaterMode() const { return m_isTheaterMode; }
    void setIsTheaterMode(bool theater);

    QString timeText() const;
    double progress() const;
    bool showsPlaylistControls() const;
    bool previousEnabled() const;
    bool nextEnabled() const;
    QString playlistPosition() const;
    QString playPauseSymbol() const;
    QString playPauseTooltip() const;
    bool showsCapture() const;
    QString captureSymbol() const;
    bool captureEnabled() const;
    bool showsAutoDetect() const;
    QString autoDetectSymbol() const;
    bool autoDetectEnabled() const;
    bool showsCaptionsToggle() const;
    bool captionsOn() const;
    QString captionsSymbol() const;
    QString captionsTooltip() const;
    QString theaterSymbol() const;
    QString theaterTooltip() const;
    QString rateLabel() const;
    static QStringList rateMenuLabels();
    QString muteSymbol() const;
    QString muteTooltip() const;
    double volumeSliderValue() const;

    static QString previousTooltip();
    static QString backTenTooltip();
    static QString backFiveTooltip();
    static QString forwardFiveTooltip();
    static QString forwardTenTooltip();
    static QString nextTooltip();
    static QString captureTooltip();
    static QString autoDetectTooltip();

    // ---- commands ----
    Q_INVOKABLE void previousVideo();
    Q_INVOKABLE void nextVideo();
    // `seconds` back when negative.
    Q_INVOKABLE void skip(double seconds);
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void captureFrame();
    Q_INVOKABLE void generateVisualTimeline();
    Q_INVOKABLE void toggleCaptions();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setVolume(double volume);
    // The rate of the menu's entry `index`.
    Q_INVOKABLE void chooseRate(int index);
    // A press or drag on the progress bar at `x` of its `width` points.
    Q_INVOKABLE void scrub(double x, double width);

signals:
    void viewModelChanged();
    void isTheaterModeChanged();
    void timeChanged();
    void stateChanged();

private:
    std::optional<int> playlistIndex() const;

    QPointer<PlayerViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    bool m_isTheaterMode = false;
};

} // namespace quillora
