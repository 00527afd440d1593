#pragma once

#include "player/videoopener.h"
#include "ui/recordvariant.h"

#include <QObject>
#include <QVariant>

#include <optional>
#include <vector>

namespace quillora::test {

// Stands in for the player model: records what the pages hand it and publishes a
// current video the way the real one does.
class FakePlayer : public QObject, public VideoOpener {
    Q_OBJECT
    Q_INTERFACES(quillora::VideoOpener)
    Q_PROPERTY(QVariant currentVideo READ currentVideoValue NOTIFY currentVideoChanged)
public:
    using QObject::QObject;

    void openVideo(const Video &video) override
    {
        opened.push_back(video);
        calls.push_back(Call::Open);
    }
    void seek(double seconds) override
    {
        seeks.push_back(seconds);
        calls.push_back(Call::Seek);
    }
    void setCurrentVideo(std::optional<Video> video)
    {
        m_currentVideo = std::move(video);
        emit currentVideoChanged();
    }

    enum class Call { Open, Seek };
    std::vector<Video> opened;
    std::vector<double> seeks;
    std::vector<Call> calls;

signals:
    void currentVideoChanged();

private:
    QVariant currentVideoValue() const { return toVariant(m_currentVideo); }
    std::optional<Video> m_currentVideo;
};

} // namespace quillora::test
