#pragma once

#include "live/liveplayer.h"

#include <QList>
#include <QPointer>

namespace quillora::test {

// A player that plays nothing and records what it is asked to do. Unless told
// otherwise it stands for a stream that answers at once: play() on a source gives
// its first frame.
class FakeLivePlayer final : public LivePlayer {
    Q_OBJECT

public:
    enum class SinkCall { Set, Release };

    using LivePlayer::LivePlayer;

    void setSource(const QUrl &url) override
    {
        source = url;
        frame = QVideoFrame();
        frames = 0;
    }
    bool hasSource() const override { return !source.isEmpty(); }
    void play() override
    {
        playing = true;
        ++playCount;
        if (answersAtOnce && hasSource() && !hasFrame())
            deliverFrame(QVideoFrame(QVideoFrameFormat(QSize(4, 4), QVideoFrameFormat::Format_BGRA8888)));
    }
    void pause() override { playing = false; }
    void setMuted(bool value) override { muted = value; }
    bool isMuted() const override { return muted; }
    double currentTimeSeconds() const override { return timeSeconds; }
    bool hasFrame() const override { return frame.isValid(); }
    quint64 frameCount() const override { return frames; }
    QVideoFrame latestFrame() const override { return frame; }
    void setDisplaySink(QVideoSink *sink) override
    {
        sinkCalls.append({SinkCall::Set, sink});
        registered.removeAll(sink);
        registered.append(sink);
        displaySink = registered.constLast();
    }
    void releaseDisplaySink(QVideoSink *sink) override
    {
        sinkCalls.append({SinkCall::Release, sink});
        registered.removeAll(sink);
        displaySink = registered.isEmpty() ? nullptr : registered.constLast();
    }

    // Gives the player a frame, as a decoder would.
    void deliverFrame(const QVideoFrame &next)
    {
        const bool first = !frame.isValid();
        frame = next;
        ++frames;
        if (first)
            Q_EMIT firstFrameArrived();
    }

    // The source stops playing, as a stream that went away or never was one.
    void fail(const QString &cause = QStringLiteral("the address could not be opened"))
    {
        Q_EMIT playbackFailed(cause);
    }

    bool answersAtOnce = true;
    int playCount = 0;
    QUrl source;
    bool playing = false;
    bool muted = true;
    double timeSeconds = 0;
    QVideoFrame frame;
    quint64 frames = 0;
    QList<std::pair<SinkCall, QVideoSink *>> sinkCalls;
    QPointer<QVideoSink> displaySink; // the one that has the picture
    QList<QPointer<QVideoSink>> registered;
};

} // namespace quillora::test
