// A frame capture with AI on a 3840 × 2160 frame, against a vision server on
// 127.0.0.1 that answers at once. Targets: the GUI thread's 10 ms timer never
// waits 50 ms between two ticks while the capture runs ("idle_max_gap_ms" is the
// same timer with nothing to do, for as long; "max_gap_gui_cpu_ms" what the GUI
// thread itself ran within the longest gap), and the memory added at the peak
// stays within 4 × the frame's raw RGBA size. The frames: a lecture slide, and a
// textured scene whose PNG is nearly as large as its pixels (the test server in
// this process keeps its own copy of the request, which counts here too).

#include "ai/awaittask.h"
#include "ai/providers/aimanager.h"
#include "ai/providers/fakelocalmodelruntime.h"
#include "ai/providers/memorykeystore.h"
#include "capture/captureservice.h"
#include "capture/formulacorrectionservice.h"
#include "capture/framecontentextractor.h"
#include "capture/subjectmanager.h"
#include "capture/tesseracttextrecognizer.h"
#include "capture/textframes.h"
#include "support/localhttpserver.h"
#include "support/temphome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>

namespace quillora {
namespace {

const QSize frameSize(3840, 2160);

// A line of /proc/self/status in megabytes.
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

// The processor time this thread has used, in milliseconds.
double threadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Starts the peak resident size afresh from the current one.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The longest wait between two ticks of a 10 ms timer on this (the GUI) thread
// while `start`ed work runs, with events processed until `done` says so, and the
// processor time this thread itself spent within that wait.
struct TickGap {
    double ms = 0.0;
    double threadCpuMs = 0.0;
};

template <typename Start, typename Done>
TickGap longestTickGap(Start start, Done done)
{
    QElapsedTimer clock;
    qint64 lastTick = 0;
    double lastCpu = threadCpuMs();
    TickGap longest;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        if (double(now - lastTick) / 1e6 > longest.ms)
            longest = {double(now - lastTick) / 1e6, cpu - lastCpu};
        lastTick = now;
        lastCpu = cpu;
    });
    clock.start();
    timer.start();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return longest;
}

void captureWithAI(benchmark::State &state, const QImage &frame)
{
    test::TempHome home;
    test::LocalHttpServer server;
    server.setReply(QStringLiteral("/v1beta/models/gemini-2.5-flash:generateContent"),
                    test::HttpResponse::json(R"({"candidates":[{"content":{"role":"model","parts":[{"text":)"
                                             R"("TEXT: Eigenvalues\nLATEX: $$Av = \\lambda v$$"}]}}]})"));
    QSettings().setValue(GeminiProvider::kBaseUrlSetting, server.baseUrl());
    MemoryKeyStore keys;
    if (!keys.saveAPIKey(apikeyaccount::gemini, QStringLiteral("bench-key")).ok()) {
        state.SkipWithError("the key was not stored");
        return;
    }
    AIManager ai(keys, std::make_unique<test::FakeLocalModelRuntime>());
    auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
    if (!opened.ok() || !(*opened)->insertVideo(Video{"video", "/videos/video.mp4", "video", 0, 0, 1, 1, std::nullopt}).ok()) {
        state.SkipWithError("the store did not open");
        return;
    }
    std::unique_ptr<AppDatabase> db = std::move(*opened);
    FormulaCorrectionService corrections(*db);
    SubjectManager subjects(std::make_unique<QSettings>());
    TesseractTextRecognizer recognizer; // not asked: the server answers
    CaptureService service(*db, std::make_shared<FrameContentExtractor>(ai, subjects, corrections, recognizer));
    const double rawMegabytes = double(frame.width()) * frame.height() * 4 / (1024.0 * 1024.0);

    TickGap busyGap;
    double idleGap = 0.0;
    double peakAdded = 0.0;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = statusMegabytes("VmRSS:");
        QElapsedTimer busyTime;
        busyTime.start();
        std::optional<std::optional<CapturedFrame>> stored;
        const TickGap gap = longestTickGap(
            [&] { test::collectInto(service.captureFrame(frame, "video", 1, true), stored); },
            [&] { return stored.has_value(); });
        if (gap.ms > busyGap.ms)
            busyGap = gap;
        const qint64 busyMs = busyTime.elapsed();
        peakAdded = std::max(peakAdded, statusMegabytes("VmHWM:") - before);
        if (!*stored || (*stored)->annotation != QStringLiteral("$$Av = \\lambda v$$")) {
            state.SkipWithError("the capture did not hold the server's answer");
            return;
        }
        QElapsedTimer idleTime;
        idleTime.start();
        idleGap = std::max(idleGap, longestTickGap([] {}, [&] { return idleTime.elapsed() >= busyMs; }).ms);
    }
    state.counters["max_gap_ms"] = busyGap.ms;
    state.counters["idle_max_gap_ms"] = idleGap;
    state.counters["target_gap_ms"] = 50;
    // What the GUI thread itself spent within the longest gap: a gap far above it
    // comes from a busy computer, not from work on this thread.
    state.counters["max_gap_gui_cpu_ms"] = busyGap.threadCpuMs;
    state.counters["peak_added_x_raw"] = peakAdded / rawMegabytes;
    state.counters["target_x_raw"] = 4;
    state.counters["request_MB"] = double(server.requests().value(0).body.size()) / (1024.0 * 1024.0);
}

void BM_CaptureWithAIOfA4KSlide(benchmark::State &state)
{
    captureWithAI(state, test::drawSlide(frameSize, test::lectureSlideLines(), {64}));
}
BENCHMARK(BM_CaptureWithAIOfA4KSlide)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CaptureWithAIOfA4KScene(benchmark::State &state)
{
    captureWithAI(state, test::drawSceneFrame(frameSize));
}
BENCHMARK(BM_CaptureWithAIOfA4KScene)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace quillora

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir processHome;
    quillora::test::enterTestProcess(processHome);
    QGuiApplication app(argc, argv); // the slide is drawn with fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
