// The mirror's movie writer on 1920 × 1080 frames: how many frames a second it
// encodes, as a multiple of the 15 a second the mirror delivers ("x_mirror_rate";
// target: at least 2×). The baseline beside it is the BGRA conversion alone, done the
// same way on the same frames; its time over the writer's is the share of each frame
// spent converting ("conversion_share").
#include "recording/mirror/pictureconverter.h"
#include "recording/mirror/videowriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace quillora {
namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frameCount = 60; // 4 s of mirroring
constexpr double mirrorRate = 15;

// Moving grain with a bright bar across it: the encoder has to work on every frame.
std::vector<QImage> movingFrames()
{
    QImage field(width * 2, height, QImage::Format_RGB32);
    std::uint32_t state = 1;
    for (int y = 0; y < field.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(field.scanLine(y));
        for (int x = 0; x < field.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = qRgb(int(state >> 24), (x + y) & 0xff, (x * 3) & 0xff);
        }
    }
    std::vector<QImage> frames;
    for (int i = 0; i < frameCount; ++i)
        frames.push_back(field.copy(i * 8, 0, width, height));
    return frames;
}

const std::vector<QImage> &frames()
{
    static const std::vector<QImage> made = movingFrames();
    return made;
}

double secondsOf(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }

// Filled by the baseline, read by the writer's run that follows it.
double conversionSecondsPerFrame = 0;

void BM_ConversionBaseline(benchmark::State &state)
{
    frames(); // made before any timing
    PictureConverter converter(width, height);
    std::chrono::steady_clock::duration spent{};
    std::int64_t converted = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        for (const QImage &frame : frames()) {
            if (!converter.convert(frame))
                state.SkipWithError("the conversion failed");
        }
        spent += std::chrono::steady_clock::now() - began;
        converted += frameCount;
    }
    conversionSecondsPerFrame = secondsOf(spent) / double(converted);
    state.counters["frames_per_second"] = benchmark::Counter(double(converted), benchmark::Counter::kIsRate);
}

void BM_VideoWriter1080p(benchmark::State &state)
{
    frames();
    QTemporaryDir folder;
    std::chrono::steady_clock::duration spent{};
    std::int64_t written = 0;
    for (auto _ : state) {
        VideoWriter writer;
        if (!writer.startRecording(folder.filePath(QStringLiteral("mirror.mov")), width, height)) {
            state.SkipWithError("the writer did not start");
            break;
        }
        const auto began = std::chrono::steady_clock::now();
        HostTime captured = 1'000'000'000;
        for (const QImage &frame : frames()) {
            writer.append(MirrorFrame{frame, captured});
            captured += 1'000'000'000 / 15;
        }
        spent += std::chrono::steady_clock::now() - began;
        written += frameCount;
        // Only the frames are timed: the movie's end comes once, not per frame.
    }
    const double perFrame = secondsOf(spent) / double(written);
    state.counters["x_mirror_rate"] = 1 / perFrame / mirrorRate;
    state.counters["target_x_mirror_rate"] = 2;
    if (conversionSecondsPerFrame > 0)
        state.counters["conversion_share"] = conversionSecondsPerFrame / perFrame;
}

BENCHMARK(BM_ConversionBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VideoWriter1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillora

BENCHMARK_MAIN();
