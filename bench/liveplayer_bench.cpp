// The live page plays up to five streams at once on GStreamer, whose pipelines die when
// the GUI thread stalls for about 0.4 s. So a frame capture may cost the GUI thread
// next to nothing (target: at most 2 ms for a 1920 × 1080 frame, beside the worker's
// time to convert and encode it), the longest gap of a 50 ms GUI timer while captures
// run on five loopback streams must stay under a quarter of the stall limit (target:
// at most 100 ms), and each stream adds its decoder and one frame, nothing that grows:
// the peak resident memory with five streams is reported next to one, with what the
// five add in ten more seconds of playing. The timer's gap on the idle machine is
// measured in the same run as its baseline.
#include "guitimergap.h"

#include "live/framepng.h"
#include "live/gstreamerliveplayer.h"

#include "support/livestreamfixture.h"
#include "transcription/sources/awaittask.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace quillora;
using namespace quillora::bench;

// A 1920 × 1080 frame in the planar YUV layout the H.264 decoder hands out, with
// gradients and edges rather than noise, as a broadcast picture has.
QVideoFrame fullHdFrame()
{
    QVideoFrame frame(QVideoFrameFormat(QSize(1920, 1080), QVideoFrameFormat::Format_YUV420P));
    frame.map(QVideoFrame::WriteOnly);
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        const int rows = plane == 0 ? 1080 : 540;
        for (int y = 0; y < rows; ++y) {
            uchar *row = frame.bits(plane) + y * frame.bytesPerLine(plane);
            for (int x = 0; x < frame.bytesPerLine(plane); ++x)
                row[x] = uchar(x / 4 + y / 8 + plane * 40 + ((x / 120 + y / 90) % 2) * 60);
        }
    }
    frame.unmap();
    return frame;
}

struct PlayingStream {
    std::unique_ptr<test::LiveStreamFixture> fixture;
    std::unique_ptr<GStreamerLivePlayer> player;
};

// Starts `count` loopback streams and plays each until it has a frame.
std::vector<PlayingStream> playStreams(int count, QSize size)
{
    std::vector<PlayingStream> streams;
    for (int i = 0; i < count; ++i) {
        PlayingStream stream{test::LiveStreamFixture::live(size), std::make_unique<GStreamerLivePlayer>()};
        if (!stream.fixture)
            return {};
        streams.push_back(std::move(stream));
    }
    for (PlayingStream &stream : streams) {
        stream.player->setSource(QUrl(stream.fixture->playlistUrl()));
        stream.player->play();
    }
    QElapsedTimer waited;
    waited.start();
    auto allHaveFrames = [&] {
        for (const PlayingStream &stream : streams) {
            if (!stream.player->hasFrame())
                return false;
        }
        return true;
    };
    while (!allHaveFrames() && waited.elapsed() < 30'000)
        runEventsFor(50);
    return allHaveFrames() ? std::move(streams) : std::vector<PlayingStream>{};
}

void BM_PeakResidentWithOneStreamAndWithFive(benchmark::State &state)
{
    for (auto _ : state) {
        const std::int64_t baseline = resetPeak();
        std::vector<PlayingStream> streams = playStreams(1, QSize(1280, 720));
        if (streams.empty()) {
            state.SkipWithError("the loopback stream did not play");
            return;
        }
        runEventsFor(5'000);
        const std::int64_t one = residentStatus("VmHWM:") - baseline;

        std::vector<PlayingStream> more = playStreams(4, QSize(1280, 720));
        if (more.empty()) {
            state.SkipWithError("the loopback streams did not play");
            return;
        }
        runEventsFor(5'000);
        const std::int64_t five = residentStatus("VmHWM:") - baseline;
        // Nothing may grow while the streams play on.
        const std::int64_t settled = residentStatus("VmRSS:");
        runEventsFor(10'000);
        const std::int64_t later = residentStatus("VmRSS:");
        state.counters["one_stream_MB"] = double(one) / (1 << 20);
        state.counters["five_streams_MB"] = double(five) / (1 << 20);
        state.counters["per_added_stream_MB"] = double(five - one) / 4 / (1 << 20);
        state.counters["growth_in_10s_MB"] = double(later - settled) / (1 << 20);
    }
}

void BM_CaptureOfAFullHdFrame(benchmark::State &state)
{
    const QVideoFrame frame = fullHdFrame();
    double guiMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<std::optional<QByteArray>> capture = renderFramePng(frame);
        guiMs += double(clock.nsecsElapsed()) / 1e6;
        const auto png = test::awaitTaskWithin(std::move(capture));
        totalMs += double(clock.nsecsElapsed()) / 1e6;
        if (!png || !*png)
            state.SkipWithError("the frame gave no PNG");
    }
    const double iterations = double(state.iterations());
    state.counters["gui_ms"] = guiMs / iterations;
    state.counters["target_gui_ms"] = 2;
    state.counters["worker_ms"] = totalMs / iterations;
}

void BM_GuiTimerGapWhileFiveStreamsAreCaptured(benchmark::State &state)
{
    for (auto _ : state) {
        // The baseline: the same timer on the same machine with nothing playing.
        const TimerGap idle = longestTimerGap(9'000);

        std::vector<PlayingStream> streams = playStreams(5, QSize(1280, 720));
        if (streams.empty()) {
            state.SkipWithError("the loopback streams did not play");
            return;
        }
        // A capture from the next stream every 200 ms, as fast as a user could ask.
        int captured = 0;
        std::vector<QCoro::Task<>> captures;
        QTimer requester;
        int next = 0;
        QObject::connect(&requester, &QTimer::timeout, [&] {
            const QVideoFrame frame = streams[size_t(next++ % streams.size())].player->latestFrame();
            captures.push_back([](QVideoFrame frame, int &captured) -> QCoro::Task<> {
                QCoro::Task<std::optional<QByteArray>> rendering = renderFramePng(frame);
                if (co_await rendering)
                    ++captured;
            }(frame, captured));
        });
        requester.start(200);
        const TimerGap gap = longestTimerGap(8'000);
        requester.stop();
        runEventsFor(1'000);
        state.counters["longest_gap_ms"] = double(gap.longestMs);
        state.counters["busy_in_longest_gap_ms"] = gap.busyMs;
        state.counters["idle_longest_gap_ms"] = double(idle.longestMs);
        state.counters["target_gap_ms"] = kStallLimitMs / 4;
        state.counters["captures"] = captured;
    }
}

BENCHMARK(BM_PeakResidentWithOneStreamAndWithFive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureOfAFullHdFrame)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuiTimerGapWhileFiveStreamsAreCaptured)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
