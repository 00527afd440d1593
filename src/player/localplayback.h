#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace quillora {

// The local media player the player model drives: one item at a time, played,
// paused, sped up, sought and turned up or down. GUI thread only.
class LocalPlayback : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~LocalPlayback() override = default;

    // Replaces the item; an empty URL removes it. A new item starts paused at 0.
    virtual void setSource(const QUrl &url) = 0;
    virtual bool hasSource() const = 0;

    // Starts the item at the normal rate (1.0), the way a fresh start plays.
    virtual void play() = 0;
    virtual void pause() = 0;
    // The speed it plays at now: 0 while paused, stopped or without an item.
    virtual float rate() const = 0;
    // Changes the speed of running playback; it neither starts nor stops it.
    virtual void setRate(float rate) = 0;

    virtual double positionSeconds() const = 0;
    // Lands on the given millisecond, not on the nearest key frame.
    virtual void seek(double seconds) = 0;

    // From 0 (silent) to 1.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    // The QML VideoOutput that shows the picture; the last one given is the one used.
    virtual void setVideoOutput(QObject *videoOutput) = 0;

Q_SIGNALS:
    // Playback started, paused, stalled or ended, or the position jumped while not
    // playing; the position and rate are worth reading again.
    void stateChanged();
    // The item cannot be played, or stopped playing, for `reason` in the backend's own
    // words; it plays no more (rate 0) until it is played or replaced. Once per attempt:
    // what follows from the first failure is not reported again.
    void playbackFailed(const QString &reason);
};

} // namespace quillora
