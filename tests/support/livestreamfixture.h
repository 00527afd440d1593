#pragma once

#include "support/localhttpserver.h"
#include "support/waitceiling.h"

#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace quillora::test {

// A live stream on the loopback: ffmpeg makes an HLS stream (MPEG-TS segments of one
// second) of a test picture with its frame number drawn on it and a 440 Hz tone, into
// a temporary folder that a LocalHttpServer on 127.0.0.1 serves as it grows: picture
// and sound ("/live.m3u8"), the sound alone ("/sound.m3u8"), a master playlist naming
// both with their codecs ("/master.m3u8") and a page ("/watch") holding
// <video src="master.m3u8">. yt-dlp resolves the page through its generic extractor,
// in one run for the picture and one for the sound, as on a live site.
// Stopping it (or destroying it) ends ffmpeg and the server within a few seconds. Its
// waits run the event loop instead of blocking, so players already playing go on.
class LiveStreamFixture {
public:
    // A stream made in real time: the playlist has no end tag while ffmpeg runs, and old
    // segments are deleted. Returns once the first segment is listed; null (with a failed
    // expectation) when ffmpeg gives none within `timeoutMs`.
    static std::unique_ptr<LiveStreamFixture> live(QSize pictureSize = QSize(320, 240), int timeoutMs = test::waitCeiling());
    // A finished stream of `seconds`, made in full before it is served. A client reads it
    // faster than real time, so timing tests use the live form.
    static std::unique_ptr<LiveStreamFixture> finished(double seconds, QSize pictureSize = QSize(320, 240));

    ~LiveStreamFixture();
    LiveStreamFixture(const LiveStreamFixture &) = delete;
    LiveStreamFixture &operator=(const LiveStreamFixture &) = delete;

    QString playlistUrl() const { return m_server.baseUrl() + QStringLiteral("/live.m3u8"); }
    QString soundPlaylistUrl() const { return m_server.baseUrl() + QStringLiteral("/sound.m3u8"); }
    QString pageUrl() const { return m_server.baseUrl() + QStringLiteral("/watch"); }
    QSize pictureSize() const { return m_pictureSize; }
    LocalHttpServer &server() { return m_server; }

    // Ends ffmpeg (a live stream's playlist then gets its end tag); the server answers on.
    void stopProducing();
    // Answers the next `count` requests with 503, as a server that falters for a moment.
    void failNextRequests(int count) { m_failuresLeft = count; }

private:
    explicit LiveStreamFixture(QSize pictureSize);
    QStringList ffmpegArguments(bool realTime, double seconds) const;
    bool waitForFirstSegment(int timeoutMs) const;
    HttpResponse answer(const HttpRequest &request) const;

    QSize m_pictureSize;
    QTemporaryDir m_folder;
    QProcess m_ffmpeg;
    // Counted down by the server, which answers one request at a time, on threads of its own.
    mutable std::atomic<int> m_failuresLeft = 0;
    LocalHttpServer m_server;
};

} // namespace quillora::test
