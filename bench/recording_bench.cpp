// The work a capture does for every buffer the sound server hands it (the level
// meter and the CAF write), over five minutes of 20 ms buffers of 48 kHz stereo,
// reported as a multiple of real time ("x_real_time"; target: at least 200×). The
// baseline beside it writes the same bytes to a plain file with write(2), one buffer
// at a time, so the figure can be read against what the disk allows.
#include "recording/capture/recordstream.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace quillora {
namespace {

constexpr int sampleRateHz = 48000;
constexpr int channelCount = 2;
constexpr int bufferFrames = sampleRateHz / 50; // 20 ms
constexpr int bufferCount = 5 * 60 * 50;         // five minutes
constexpr double recordedSeconds = double(bufferCount) * bufferFrames / sampleRateHz;

// One buffer of a tone, left and right apart, as the server delivers it.
std::vector<float> toneBuffer()
{
    std::vector<float> samples(size_t(bufferFrames) * channelCount);
    for (int frame = 0; frame < bufferFrames; ++frame) {
        const double phase = 2 * std::numbers::pi * 440 * frame / sampleRateHz;
        samples[size_t(frame) * 2] = float(0.5 * std::sin(phase));
        samples[size_t(frame) * 2 + 1] = float(0.25 * std::cos(phase));
    }
    return samples;
}

void reportRealTime(benchmark::State &state)
{
    state.counters["x_real_time"] =
        benchmark::Counter(double(state.iterations()) * recordedSeconds, benchmark::Counter::kIsRate);
    state.counters["target_x_real_time"] = 200;
}

void BM_PlainWriteBaseline(benchmark::State &state)
{
    QTemporaryDir folder;
    const std::vector<float> buffer = toneBuffer();
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("plain.raw")));
    for (auto _ : state) {
        const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (int i = 0; i < bufferCount; ++i) {
            if (::write(file, buffer.data(), buffer.size() * sizeof(float)) < 0)
                state.SkipWithError("write failed");
        }
        ::close(file);
    }
    reportRealTime(state);
}

void BM_CaptureBufferBody(benchmark::State &state)
{
    QTemporaryDir folder;
    const std::vector<float> buffer = toneBuffer();
    for (auto _ : state) {
        RecordStream stream("bench", std::chrono::milliseconds(1000), openCafWriter);
        if (!stream.openFile(folder.filePath(QStringLiteral("system.caf")), CaptureFormat{sampleRateHz, channelCount}))
            state.SkipWithError("the capture file could not be made");
        for (int i = 0; i < bufferCount; ++i)
            stream.writeBuffer(buffer, HostTime(i));
        benchmark::DoNotOptimize(stream.meter().takePeak());
        stream.stop();
    }
    reportRealTime(state);
}

BENCHMARK(BM_PlainWriteBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureBufferBody)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quillora

BENCHMARK_MAIN();
