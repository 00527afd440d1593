#pragma once

#include "live/liveplayer.h"

#include <QList>
#include <QPointer>

namespace quillora::test {

// A player that plays nothing and records what it is asked to do.
class FakeLivePlayer final : public LivePlayer {
    Q_OBJECT

public:
    enum class SinkCall { Set, Release };

    using LivePlayer::LivePlayer;

    void setSource(const QUrl &url) override
    {
        source = url;
        frame = QVideoFrame();
    }
    bool hasSource() const override { return !source.isEmpty(); }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void setMuted(bool value) override { muted = value; }
    bool isMuted() const override { return muted; }
    double currentTimeSeconds() const override { return timeSeconds; }
    bool hasFrame() const override { return frame.isValid(); }
    QVideoFrame latestFrame() const override { return frame; }
    void setDisplaySink(QVideoSink *sink) override
    {
        sinkCalls.append({SinkCall::Set, sink});
        displaySink = sink;
    }
    void releaseDisplaySink(QVideoSink *sink) override
    {
        sinkCalls.append({SinkCall::Release, sink});
        if (displaySink == sink)
            displaySink = nullptr;
    }

    // Gives the player a frame, as a decoder would.
    void deliverFrame(const QVideoFrame &next)
    {
        const bool first = !frame.isValid();
        frame = next;
        if (first)
            Q_EMIT firstFrameArrived();
    }

    QUrl source;
    bool playing = false;
    bool muted = true;
    double timeSeconds = 0;
    QVideoFrame frame;
    QList<std::pair<SinkCall, QVideoSink *>> sinkCalls;
    QPointer<QVideoSink> displaySink;
};

} // namespace quillora::test
