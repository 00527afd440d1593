#pragma once

#include "player/localplayback.h"
#include "player/webplayer/youtubeplayercoordinator.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace quillora::test {

// A local player that plays nothing: the test sets what it reports and reads what
// it was told.
class FakeLocalPlayback final : public LocalPlayback {
public:
    void setSource(const QUrl &url) override
    {
        source = url;
        position = 0;
        playing = false;
        sources.push_back(url);
    }
    bool hasSource() const override { return !source.isEmpty(); }
    void play() override
    {
        playing = true;
        currentRate = 1.0f;
        ++playCalls;
    }
    void pause() override { playing = false; }
    float rate() const override { return playing ? currentRate : 0.0f; }
    void setRate(float rate) override { currentRate = rate; }
    double positionSeconds() const override { return position; }
    void seek(double seconds) override
    {
        position = seconds;
        seeks.push_back(seconds);
    }
    float volume() const override { return currentVolume; }
    void setVolume(float volume) override { currentVolume = volume; }
    void setVideoOutput(QObject *output) override { videoOutput = output; }

    // As the real player does when it starts, pauses or jumps.
    void report() { Q_EMIT stateChanged(); }
    // As the real player does when its backend cannot play the item: it stops.
    void fail(const QString &reason)
    {
        playing = false;
        Q_EMIT playbackFailed(reason);
        Q_EMIT stateChanged();
    }

    QUrl source;
    double position = 0;
    bool playing = false;
    float currentRate = 1.0f;
    float currentVolume = 1.0f;
    int playCalls = 0;
    QObject *videoOutput = nullptr;
    std::vector<QUrl> sources;
    std::vector<double> seeks;
};

// The web player's bridge, recording the scripts and volumes it is sent.
class FakeCoordinator final : public YouTubePlayerCoordinator {
public:
    bool hasWebView() const override { return webViewExists; }
    void runScript(const QString &script) override { scripts.append(script); }
    void setVolume(float volume) override { volumes.push_back(volume); }
    void captureSnapshot(std::function<void(QImage)> done) override { done(QImage()); }

    bool webViewExists = true;
    QStringList scripts;
    std::vector<float> volumes;
};

} // namespace quillora::test
