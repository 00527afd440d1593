// Reading a 1920 × 1080 slide with a dozen lines on this computer. Targets: a warm
// reading no slower than the `tesseract` program on the same PNG (measured in the
// same run; the program pays its own start each time), the GUI thread never
// stalled for 20 ms while readings run, and under 150 MB of memory for the loaded
// engine. The first call, with the engine's start, is reported apart.

#include "capture/tesseracttextrecognizer.h"

#include "ai/awaittask.h"
#include "capture/textframes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace quillora {
namespace {

QImage lectureSlide()
{
    return test::drawSlide(QSize(1920, 1080), test::lectureSlideLines(), {30});
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

void countLines(benchmark::State &state, const TextRecognitionResult &result)
{
    if (!result.ok())
        state.SkipWithError(result.error().description().toUtf8().constData());
    else
        state.counters["lines"] = double(result.value().size());
}

// Runs first, so the engine is not yet loaded anywhere in the process.
void BM_EngineMemory(benchmark::State &state)
{
    const QImage frame = lectureSlide();
    for (auto _ : state) {
        const double before = residentMegabytes();
        TesseractTextRecognizer recognizer;
        countLines(state, recognizer.recognize(frame));
        state.counters["engine_rss_MB"] = residentMegabytes() - before;
    }
}
BENCHMARK(BM_EngineMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The `tesseract` program on the same frame as a PNG, with the same engine and
// page segmentation; its time includes starting the program and its engine. On a
// busy computer its OpenMP threads can make one reading take a minute or more.
void BM_TesseractProgram(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("slide.png"));
    if (!lectureSlide().save(png)) {
        state.SkipWithError("the slide was not written");
        return;
    }
    for (auto _ : state) {
        QProcess program;
        program.start(QStringLiteral("/usr/bin/tesseract"),
                      {png, QStringLiteral("-"), QStringLiteral("--oem"), QStringLiteral("1"), QStringLiteral("--psm"),
                       QStringLiteral("3")});
        if (!program.waitForFinished(300000) || program.exitCode() != 0) {
            state.SkipWithError("the tesseract program failed");
            return;
        }
        benchmark::DoNotOptimize(program.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_TesseractProgram)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_WarmReading(benchmark::State &state)
{
    TesseractTextRecognizer recognizer;
    const QImage frame = lectureSlide();
    countLines(state, recognizer.recognize(frame));
    for (auto _ : state) {
        TextRecognitionResult result = recognizer.recognize(frame);
        benchmark::DoNotOptimize(result.ok());
    }
}
BENCHMARK(BM_WarmReading)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FirstCallWithEngineStart(benchmark::State &state)
{
    const QImage frame = lectureSlide();
    for (auto _ : state) {
        TesseractTextRecognizer recognizer;
        // Timed by hand: the engine's end, when the recogniser goes, is not part of the first call.
        QElapsedTimer clock;
        clock.start();
        TextRecognitionResult result = recognizer.recognize(frame);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(result.ok());
    }
}
BENCHMARK(BM_FirstCallWithEngineStart)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The longest wait between two ticks of a 10 ms timer on this (the GUI) thread
// while `work` runs, with events processed until `done` says so.
template <typename Start, typename Done>
double longestTickGapMs(Start start, Done done)
{
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    timer.start();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(longest) / 1e6;
}

// Four awaited readings in a row; the baseline is the same timer with nothing to
// read for as long.
void BM_GuiTimerDuringReadings(benchmark::State &state)
{
    TesseractTextRecognizer recognizer;
    const QImage frame = lectureSlide();
    countLines(state, recognizer.recognize(frame));
    double busyGap = 0.0;
    double idleGap = 0.0;
    for (auto _ : state) {
        QElapsedTimer busyTime;
        busyTime.start();
        std::vector<std::optional<TextRecognitionResult>> results(4);
        busyGap = std::max(busyGap, longestTickGapMs(
                                        [&] {
                                            for (auto &result : results)
                                                test::collectInto(recognizer.recognizeAsync(frame), result);
                                        },
                                        [&] {
                                            return std::all_of(results.begin(), results.end(),
                                                               [](const auto &r) { return r.has_value(); });
                                        }));
        const qint64 busyMs = busyTime.elapsed();
        QElapsedTimer idleTime;
        idleTime.start();
        idleGap = std::max(idleGap, longestTickGapMs([] {}, [&] { return idleTime.elapsed() >= busyMs; }));
    }
    state.counters["max_gap_ms"] = busyGap;
    state.counters["idle_max_gap_ms"] = idleGap;
}
BENCHMARK(BM_GuiTimerDuringReadings)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace quillora
