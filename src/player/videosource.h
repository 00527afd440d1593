#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// What the open item plays from: a local file, a video-service video, or nothing
// when no item is open.
class VideoSource {
    Q_GADGET
    QML_VALUE_TYPE(videoSource)
    Q_PROPERTY(bool isNone READ isNone CONSTANT)
    Q_PROPERTY(bool isLocal READ isLocal CONSTANT)
    Q_PROPERTY(bool isYouTube READ isYouTube CONSTANT)
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QString videoId READ videoId CONSTANT)

public:
    enum class Kind { None, Local, YouTube };

    VideoSource() = default;
    static VideoSource local(QUrl url) { return VideoSource(Kind::Local, std::move(url), {}); }
    static VideoSource youtube(QString videoId) { return VideoSource(Kind::YouTube, {}, std::move(videoId)); }

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    bool isLocal() const { return m_kind == Kind::Local; }
    bool isYouTube() const { return m_kind == Kind::YouTube; }
    // The file of a local source; empty otherwise.
    QUrl url() const { return m_url; }
    // The service's id of a video-service source; empty otherwise.
    QString videoId() const { return m_videoId; }

    friend bool operator==(const VideoSource &, const VideoSource &) = default;

private:
    VideoSource(Kind kind, QUrl url, QString videoId) : m_kind(kind), m_url(std::move(url)), m_videoId(std::move(videoId))
    {
    }

    Kind m_kind = Kind::None;
    QUrl m_url;
    QString m_videoId;
};

} // namespace quillora
