#pragma once

#include "player/videoopener.h"
#include "store/playlist.h"
#include "store/video.h"
#include "ui/recordvariant.h"

#include <QObject>
#include <QVariant>

#include <optional>
#include <vector>

namespace quillora::test {

// Stands in for the player model: publishes an open video and its playlist the way
// the real one does, and records what the pages hand it, in order.
class FakeVideoPage : public QObject, public VideoOpener {
    Q_OBJECT
    Q_INTERFACES(quillora::VideoOpener)
    Q_PROPERTY(QVariant currentVideo READ currentVideoValue CONSTANT)
    Q_PROPERTY(QVariant currentPlaylist READ currentPlaylistValue CONSTANT)

public:
    using QObject::QObject;

    void openVideo(const Video &video) override { calls.push_back({Call::Open, video.id, 0}); }
    void seek(double seconds) override { calls.push_back({Call::Seek, {}, seconds}); }

    struct Call {
        enum Kind { Open, Seek } kind;
        QString videoId;
        double seconds;
        friend bool operator==(const Call &, const Call &) = default;
    };
    std::vector<Call> calls;
    std::optional<Video> currentVideo;
    std::optional<Playlist> currentPlaylist;

private:
    QVariant currentVideoValue() const { return toVariant(currentVideo); }
    QVariant currentPlaylistValue() const { return toVariant(currentPlaylist); }
};

} // namespace quillora::test
