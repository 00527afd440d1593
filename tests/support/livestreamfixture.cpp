#include "support/livestreamfixture.h"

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

const QByteArray kPage = "<!DOCTYPE html>\n<html><head><title>Loopback live</title></head>\n"
                         "<body><video src=\"live.m3u8\" controls autoplay></video></body></html>\n";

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
    const bool finished = runEventsUntil([&] { return ffmpeg.state() == QProcess::NotRunning; }, 60'000);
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
    QStringList arguments = {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    // Both sources are read at their own pace, so segments appear as time passes.
    const QStringList pace = realTime ? QStringList{QStringLiteral("-re")} : QStringList{};
    arguments << pace << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << picture;
    arguments << pace << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << tone;
    if (!realTime)
        arguments << QStringLiteral("-t") << QString::number(seconds, 'f', 3);
    // One key frame a second, so every segment is one second long and starts with one.
    arguments << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a")
              << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-tune") << QStringLiteral("zerolatency")
              << QStringLiteral("-g") << QStringLiteral("25") << QStringLiteral("-keyint_min") << QStringLiteral("25")
              << QStringLiteral("-sc_threshold") << QStringLiteral("0") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
              << QStringLiteral("64k") << QStringLiteral("-f") << QStringLiteral("hls") << QStringLiteral("-hls_time")
              << QStringLiteral("1");
    // Files appear whole (written under a temporary name, then renamed), so the server
    // never hands out half a segment or half a playlist.
    if (realTime)
        arguments << QStringLiteral("-hls_list_size") << QStringLiteral("6") << QStringLiteral("-hls_flags")
                  << QStringLiteral("delete_segments+temp_file");
    else
        arguments << QStringLiteral("-hls_list_size") << QStringLiteral("0") << QStringLiteral("-hls_playlist_type")
                  << QStringLiteral("vod") << QStringLiteral("-hls_flags") << QStringLiteral("temp_file");
    arguments << QStringLiteral("-hls_segment_filename") << m_folder.filePath(QStringLiteral("seg%05d.ts"))
              << m_folder.filePath(kPlaylist);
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
    if (request.path == u"/watch")
        return HttpResponse::ok(kPage, "text/html; charset=utf-8");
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
