// Mixing a recording's two capture files (the call in 48 kHz stereo, the microphone in
// 44.1 kHz mono, half a second later) into its M4A file, for a 15-minute and a
// 90-second recording. Targets: at least 40× real time ("x_real_time"), and a peak of
// memory that does not grow with the length: the process's peak during the long mix
// within 10% of the short one's ("long_over_short_peak", read on the long run; the
// short one runs first). Tracks are streamed in blocks, never held whole; what grows
// is the M4A muxer's index of its packets, some 40 bytes for each 21 ms of sound
// ("peak_above_baseline_MB" shows it).
// Beside it, the silent notes-only file of a session of 10 minutes and of 2 hours:
// its time ("x_real_time") and its peak the same way. The silence comes from one
// reused buffer; again only the muxer's index grows, some 40 bytes for each 64 ms.
#include "recording/capture/capturefilewriter.h"
#include "recording/mixer/trackmix.h"
#include "recording/recorder/notesonlyaudio.h"

#include <QFile>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace quillora {
namespace {

using AudioMixer::Track;

// Peak resident memory since the last reset, and the resident size now, in bytes.
std::int64_t statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size())) * 1024;
    }
    return 0;
}
std::int64_t resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusBytes("VmRSS:");
}

// A capture file of a tone, written as a capture writes one.
void writeTone(const QString &path, int rate, int channels, double seconds, double frequencyHz)
{
    auto writer = openCafWriter(path, CaptureFormat{rate, channels});
    if (!writer)
        std::abort();
    const long block = rate / 10;
    std::vector<float> samples(size_t(block) * channels);
    const long total = long(seconds * rate);
    for (long first = 0; first < total; first += block) {
        for (long frame = 0; frame < block; ++frame) {
            const float value = float(0.25 * std::sin(2 * std::numbers::pi * frequencyHz * double(first + frame) / rate));
            for (int channel = 0; channel < channels; ++channel)
                samples[size_t(frame * channels + channel)] = value;
        }
        (void)(*writer)->write(samples);
    }
    (*writer)->finish();
}

struct Recording {
    QTemporaryDir folder;
    QList<Track> tracks;

    explicit Recording(double seconds)
    {
        const QString call = folder.filePath(QStringLiteral("system.caf"));
        const QString microphone = folder.filePath(QStringLiteral("mic.caf"));
        writeTone(call, 48000, 2, seconds, 440);
        writeTone(microphone, 44100, 1, seconds - 0.5, 660);
        const HostTime start = hostTimeForSeconds(100);
        tracks = {Track{call, start}, Track{microphone, start + hostTimeForSeconds(0.5)}};
    }
};

// The process's peak resident size during each length's mix.
std::map<int, std::int64_t> &peaksByLength()
{
    static std::map<int, std::int64_t> peaks;
    return peaks;
}

void BM_MixRecording(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    static std::map<int, std::unique_ptr<Recording>> made; // once per length
    auto &recording = made[seconds];
    if (!recording)
        recording = std::make_unique<Recording>(seconds);
    const QString destination = recording->folder.filePath(QStringLiteral("Session.m4a"));

    // The encoder's one-time set-up is not the mix's to count.
    (void)AudioMixer::mixTracks(recording->tracks, destination);
    std::int64_t peak = 0;
    std::int64_t peakAbove = 0;
    for (auto _ : state) {
        const std::int64_t baseline = resetPeak();
        if (!AudioMixer::mixTracks(recording->tracks, destination))
            state.SkipWithError("the mix failed");
        peak = std::max(peak, statusBytes("VmHWM:"));
        peakAbove = std::max(peakAbove, peak - baseline);
    }
    state.counters["x_real_time"] = benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
    state.counters["target_x_real_time"] = 40;
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["peak_above_baseline_MB"] = double(peakAbove) / (1 << 20);
    peaksByLength()[seconds] = peak;
    if (seconds > 90 && peaksByLength().count(90) && peaksByLength()[90] > 0) {
        state.counters["long_over_short_peak"] = double(peak) / double(peaksByLength()[90]);
        state.counters["target_long_over_short_peak"] = 1.10;
    }
}

void BM_NotesOnlyAudio(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QDateTime now = QDateTime::currentDateTime();
    // The encoder's one-time set-up is not the file's to count.
    (void)writeNotesOnlyAudio(QStringLiteral("Warm-up"), 1, now);

    std::int64_t peak = 0;
    std::int64_t peakAbove = 0;
    for (auto _ : state) {
        const std::int64_t baseline = resetPeak();
        auto written = writeNotesOnlyAudio(QStringLiteral("Session"), seconds, now);
        if (!written)
            state.SkipWithError("the notes-only file was not written");
        peak = std::max(peak, statusBytes("VmHWM:"));
        peakAbove = std::max(peakAbove, peak - baseline);
        state.PauseTiming();
        if (written)
            QFile::remove(*written);
        state.ResumeTiming();
    }
    state.counters["x_real_time"] = benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["peak_above_baseline_MB"] = double(peakAbove) / (1 << 20);
}

BENCHMARK(BM_MixRecording)->Arg(90)->Arg(15 * 60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_NotesOnlyAudio)->Arg(10 * 60)->Arg(2 * 60 * 60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace quillora

BENCHMARK_MAIN();
