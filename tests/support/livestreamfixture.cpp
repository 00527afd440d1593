#include "support/livestreamfixture.h"
#include "support/waitceiling.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quillora::test {
namespace {

const QString kPlaylist = QStringLiteral("live.m3u8");
const QString kSoundPlaylist = QStringLiteral("sound.m3u8");

// The two renditions, with the codecs a live site declares, so yt-dlp can tell the
// one with picture and sound from the one with sound alone.
const QByteArray kMasterPlaylist = "#EXTM3U\n"
                                   "#EXT-X-STREAM-INF:BANDWIDTH=400000,CODECS=\"avc1.42c01e,mp4a.40.2\"\n"
                                   "live.m3u8\n"
                                   "#EXT-X-STREAM-INF:BANDWIDTH=70000,CODECS=\"mp4a.40.2\"\n"
                                   "sound.m3u8\n";

const QByteArray kPage = "<!DOCTYPE html>\n<html><head><title>Loopback live</title></head>\n"
                         "<body><video src=\"master.m3u8\" controls autoplay></video></body></html>\n";

// Only the plain names ffmpeg writes are served; nothing outside the folder.
const QRegularExpression kServedName(QStringLiteral("^/([A-Za-z0-9_-]+\\.(m3u8|ts))$"));

// Runs the event loop until `done` holds or `timeoutMs` has passed. The waits never
// block the thread: players already playing in the test would stall and fail.
bool runEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

LiveStreamFixture::LiveStreamFixture(QSize pictureSize) : m_pictureSize(pictureSize)
{
    m_server.setHandler([this](const HttpRequest &request) { return answer(request); });
}

std::unique_ptr<LiveStreamFixture> LiveStreamFixture::live(QSize pictureSize, int timeoutMs)
{
    std::unique_ptr<LiveStreamFixture> fixture(new LiveStreamFixture(pictureSize));
    fixture->m_ffmpeg.setProgram(QStringLiteral("ffmpeg"));
    fixture->m_ffmpeg.setArguments(fixture->ffmpegArguments(true, 0));
    fixture->m_ffmpeg.setStandardInputFile(QProcess::nullDevice());
    fixture->m_ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    fixture->m_ffmpeg.start();
    if (!fixture->waitForFirstSegment(timeoutMs)) {
        ADD_FAILURE() << "the loopback live stream produced no segment";
        return nullptr;
    }
    return fixture;
}

std::unique_ptr<LiveStreamFixture> LiveStreamFixture::finished(double seconds, QSize pictureSize)
{
    std::unique_ptr<LiveStreamFixture> fixture(new LiveStreamFixture(pictureSize));
    QProcess &ffmpeg = fixture->m_ffmpeg;
    ffmpeg.setProgram(QStringLiteral("ffmpeg"));
    ffmpeg.setArguments(fixture->ffmpegArguments(false, seconds));
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    ffmpeg.start();
    const bool finished = runEventsUntil([&] { return ffmpeg.state() == QProcess::NotRunning; }, test::waitCeiling());
    if (!finished || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg could not make the finished stream";
        return nullptr;
    }
    return fixture;
}

LiveStreamFixture::~LiveStreamFixture()
{
    stopProducing();
}

void LiveStreamFixture::stopProducing()
{
    if (m_ffmpeg.state() == QProcess::NotRunning)
        return;
    const auto ended = [this] { return m_ffmpeg.state() == QProcess::NotRunning; };
    m_ffmpeg.terminate();
    if (!runEventsUntil(ended, 3000)) {
        m_ffmpeg.kill();
        runEventsUntil(ended, 2000);
    }
}

QStringList LiveStreamFixture::ffmpegArguments(bool realTime, double seconds) const
{
    const QString picture = QStringLiteral("testsrc=size=%1x%2:rate=25,"
                                           "drawtext=text='frame %{frame_num}':fontsize=%3:fontcolor=white:"
                                           "box=1:boxcolor=black@0.8:boxborderw=6:x=12:y=12")
                                .arg(m_pictureSize.width())
                                .arg(m_pictureSize.height())
                                .arg(qMax(12, m_pictureSize.height() / 9));
    const QString tone = QStringLiteral("sine=frequency=440:sample_rate=44100");
    QStringList arguments = {"-nostdin", "-loglevel", "error"};
    // Both sources are read at their own pace, so segments appear as time passes.
    const QStringList pace = realTime ? QStringList{"-re"} : QStringList{};
    arguments << pace << "-f" << "lavfi" << "-i" << picture;
    arguments << pace << "-f" << "lavfi" << "-i" << tone;

    // Files appear whole (written under a temporary name, then renamed), so the server
    // never hands out half a segment or half a playlist.
    const QStringList segmenting = realTime
        ? QStringList{"-hls_time", "1", "-hls_list_size", "6", "-hls_flags", "delete_segments+temp_file"}
        : QStringList{"-hls_time", "1", "-hls_list_size", "0", "-hls_playlist_type", "vod", "-hls_flags", "temp_file"};
    const QStringList length = realTime ? QStringList{} : QStringList{"-t", QString::number(seconds, 'f', 3)};
    const QStringList sound = {"-c:a", "aac", "-b:a", "64k"};
    // Picture and sound: one key frame a second, so every segment is one second long
    // and starts with one.
    arguments << length << "-map" << "0:v" << "-map" << "1:a" << "-c:v" << "libx264" << "-preset" << "ultrafast"
              << "-tune" << "zerolatency" << "-g" << "25" << "-keyint_min" << "25" << "-sc_threshold" << "0"
              << "-pix_fmt" << "yuv420p" << sound << "-f" << "hls" << segmenting << "-hls_segment_filename"
              << m_folder.filePath(QStringLiteral("seg%05d.ts")) << m_folder.filePath(kPlaylist);
    // The sound alone, as a live site offers it beside the picture.
    arguments << length << "-map" << "1:a" << sound << "-f" << "hls" << segmenting << "-hls_segment_filename"
              << m_folder.filePath(QStringLiteral("aud%05d.ts")) << m_folder.filePath(kSoundPlaylist);
    return arguments;
}

bool LiveStreamFixture::waitForFirstSegment(int timeoutMs) const
{
    const auto listed = [this] {
        QFile playlist(m_folder.filePath(kPlaylist));
        return playlist.open(QIODevice::ReadOnly) && playlist.readAll().contains(".ts");
    };
    runEventsUntil([&] { return listed() || m_ffmpeg.state() == QProcess::NotRunning; }, timeoutMs);
    return listed();
}

HttpResponse LiveStreamFixture::answer(const HttpRequest &request) const
{
    if (m_failuresLeft > 0) {
        --m_failuresLeft;
        HttpResponse unavailable;
        unavailable.status = 503;
        return unavailable;
    }
    if (request.path == u"/watch")
        return HttpResponse::ok(kPage, "text/html; charset=utf-8");
    if (request.path == u"/master.m3u8")
        return HttpResponse::ok(kMasterPlaylist, "application/vnd.apple.mpegurl");
    const QRegularExpressionMatch served = kServedName.match(request.path);
    if (!served.hasMatch())
        return HttpResponse::notFound();
    QFile file(m_folder.filePath(served.captured(1)));
    if (!file.open(QIODevice::ReadOnly))
        return HttpResponse::notFound();
    const QByteArray type = served.captured(2) == u"m3u8" ? "application/vnd.apple.mpegurl" : "video/mp2t";
    HttpResponse response = HttpResponse::ok(file.readAll(), type);
    // A live playlist changes every second; nothing may keep an old copy.
    response.withHeader("Cache-Control", "no-cache");
    return response;
}

} // namespace quillora::test
