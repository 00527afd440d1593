// Each live stream's audio passes through the chunker on the GUI thread, so cutting and
// converting must cost little more than the conversion itself. An hour of ffmpeg's
// output (16 kHz mono s16le, 115 MB) goes through the chunker in 4 KiB reads, the size
// of one pipe read, and through a plain int16-to-float loop over the same bytes in the
// same iteration. Reported: the time of each, and "speed_ratio", the plain loop's time
// over the chunker's (target: at least 0.7).
#include "live/pcmchunker.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace quillora;
using Clock = std::chrono::steady_clock;

constexpr qsizetype kHourBytes = 3600LL * 16000 * PcmChunker::kBytesPerSample;
constexpr qsizetype kReadBytes = 4096;

QByteArray anHourOfPcm()
{
    QByteArray bytes(kHourBytes, Qt::Uninitialized);
    std::mt19937 random(7);
    for (qsizetype i = 0; i < kHourBytes; i += 4) {
        const std::uint32_t word = random();
        std::memcpy(bytes.data() + i, &word, 4);
    }
    return bytes;
}

// The baseline: every sample converted into one window-sized buffer, nothing else.
float plainConversion(const QByteArray &bytes, std::vector<float> &window)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype samples = bytes.size() / 2;
    float checksum = 0;
    for (qsizetype at = 0; at < samples; at += PcmChunker::kWindowSamples) {
        const qsizetype count = std::min(PcmChunker::kWindowSamples, samples - at);
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype n = at + i;
            window[i] = float(std::int16_t(std::uint16_t(data[2 * n]) | std::uint16_t(data[2 * n + 1]) << 8))
                * (1.0f / 32768.0f);
        }
        checksum += window[0];
    }
    return checksum;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_AnHourOfPcmThroughTheChunker(benchmark::State &state)
{
    const QByteArray hour = anHourOfPcm();
    std::vector<float> window(PcmChunker::kWindowSamples);
    double plainSeconds = 0;
    double chunkerSeconds = 0;
    qint64 windows = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(plainConversion(hour, window));
        plainSeconds += secondsSince(start);

        float checksum = 0;
        PcmChunker chunker([&](std::vector<float> cut) {
            checksum += cut[0];
            ++windows;
        });
        start = Clock::now();
        for (qsizetype at = 0; at < hour.size(); at += kReadBytes)
            chunker.append(QByteArrayView(hour).sliced(at, std::min(kReadBytes, hour.size() - at)));
        chunkerSeconds += secondsSince(start);
        benchmark::DoNotOptimize(checksum);
    }
    const double iterations = double(state.iterations());
    state.counters["plain_ms"] = plainSeconds / iterations * 1000;
    state.counters["chunker_ms"] = chunkerSeconds / iterations * 1000;
    state.counters["speed_ratio"] = plainSeconds / chunkerSeconds;
    state.counters["target_speed_ratio"] = 0.7;
    state.counters["windows"] = double(windows) / iterations;
}

BENCHMARK(BM_AnHourOfPcmThroughTheChunker)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
