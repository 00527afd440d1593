#pragma once

#include <QObject>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The player of one live stream, as the live tab and the live monitor drive it: one
// source at a time, played or paused, muted or heard, with the newest frame at hand for
// a capture. Its picture goes to the display sink a view registered last, so a
// stream is decoded once whichever view shows it. GUI thread only.
class LivePlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A live player belongs to its live tab.")

public:
    using QObject::QObject;
    ~LivePlayer() override = default;

    // Replaces the source; an empty URL clears it. The newest frame goes with the old source.
    virtual void setSource(const QUrl &url) = 0;
    virtual bool hasSource() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;

    // Muting leaves the volume at 1.0.
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    // Seconds of the stream played since the source was set, as the player counts
    // them, through any fresh start it makes after a failure.
    virtual double currentTimeSeconds() const = 0;

    virtual bool hasFrame() const = 0;
    // How many frames the current source has given so far.
    virtual quint64 frameCount() const = 0;
    // The newest frame: a shared handle, no pixels are copied. Invalid before the first frame.
    virtual QVideoFrame latestFrame() const = 0;

    // The sink frames are forwarded to; the last one registered and not yet released
    // takes the picture.
    Q_INVOKABLE virtual void setDisplaySink(QVideoSink *sink) = 0;
    // Stops forwarding to `sink`; when it had the picture, the sink registered before
    // it (and not released) has it back. Any order of registrations and releases of
    // several surfaces leaves the picture with the newest one still registered.
    Q_INVOKABLE virtual void releaseDisplaySink(QVideoSink *sink) = 0;

Q_SIGNALS:
    // The first frame of the current source has arrived.
    void firstFrameArrived();
    // The current source stopped playing: it could not be opened or read (and the
    // player's own tries to open it again failed too), or it ended. `cause` says why
    // in a few words ("the address could not be opened").
    void playbackFailed(const QString &cause);
};

} // namespace quillora
