// One 1920 × 1080 frame of a mirrored window: reading its pixels from the X server and
// making them a frame, with MIT-SHM and over the socket without it, each as a share of
// the 1/15 s between the mirror's frames ("share_of_interval"; target: under 15% with
// MIT-SHM). Each runs on an X server of its own (Xvfb, the second started without
// MIT-SHM) with another process's window. The baseline beside them copies the same
// bytes within this process, what a frame costs at the least.
#include "recording/x11/x11windowframesource.h"

#include "recording/helperwindow.h"
#include "support/testxserver.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace quillora {
namespace {

constexpr QSize frameSize(1920, 1080);
constexpr double frameIntervalNs = 1e9 / 15;

void BM_FrameCopyBaseline(benchmark::State &state)
{
    const std::size_t bytes = std::size_t(frameSize.width()) * std::size_t(frameSize.height()) * 4;
    std::vector<unsigned char> from(bytes, 0x5a);
    std::vector<unsigned char> to(bytes);
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    const double spentNs = double(std::chrono::nanoseconds(std::chrono::steady_clock::now() - began).count());
    state.counters["share_of_interval"] = spentNs / double(state.iterations()) / frameIntervalNs;
}

void measureFrames(benchmark::State &state, const QStringList &serverArguments, double target)
{
    test::TestXServer server(serverArguments);
    test::HelperWindow window(QStringLiteral("Meeting"), QColor(0x2d8cff), frameSize);
    X11WindowFrameSource source(window.id());
    std::atomic<std::int64_t> spentNs = 0;
    std::atomic<std::int64_t> frames = 0;
    // The capture time is taken just before the read, so its distance to the delivery
    // is the frame's whole cost on the capture thread.
    const auto started = source.start(StreamSettings{frameSize}, [&](const MirrorFrame &frame) {
        spentNs += std::int64_t(hostTimeNow() - frame.captureTime);
        ++frames;
    });
    if (!started) {
        state.SkipWithError(started.error().toStdString().c_str());
        return;
    }
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    source.stop();
    if (frames == 0) {
        state.SkipWithError("no frame came");
        return;
    }
    state.counters["frames"] = double(frames);
    state.counters["share_of_interval"] = double(spentNs) / double(frames) / frameIntervalNs;
    if (target > 0)
        state.counters["target_share_of_interval"] = target;
}

void BM_FrameWithSharedMemory(benchmark::State &state) { measureFrames(state, {}, 0.15); }
void BM_FrameOverTheSocket(benchmark::State &state)
{
    measureFrames(state, {QStringLiteral("-extension"), QStringLiteral("MIT-SHM")}, 0);
}

BENCHMARK(BM_FrameCopyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithSharedMemory)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FrameOverTheSocket)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace quillora
