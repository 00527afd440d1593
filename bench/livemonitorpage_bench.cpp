// Five loopback streams in the real live-monitor page for a minute, as in use: each
// with its player, its ffmpeg child and its tile, and every window transcribed by the
// application's own recogniser (the transcription service and the real engine at the
// small model's dimensions, random weights) through the one recognition queue, which
// keeps the CPU as busy as transcription does. Reported: the longest gap of a 50 ms
// GUI-thread timer (target: at most 100 ms, a quarter of GStreamer's 0.4 s stall
// limit) beside the same timer's gap on the idle machine, measured first in the same
// run; the GUI thread's share of a core over the minute (target: at most half); the
// peak resident memory; the windows each stream got transcribed per minute (12 when
// every window is) and the machine's load. Run it on the X server with its software
// GL, as the tests' Xvfb has it: QT_QPA_PLATFORM=xcb under scripts/with-test-services.
#include "guitimergap.h"
#include "liveengine.h"

#include "live/gstreamerliveplayer.h"
#include "live/livemonitorservice.h"
#include "store/appdatabase.h"
#include "support/livestreamfixture.h"

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quillora_LivePlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace {

using namespace quillora;

constexpr int kStreams = 5;
constexpr int kWatchedMs = 60'000;

double wallClock() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

void BM_FiveStreamsInThePageForAMinute(benchmark::State &state)
{
    bench::SmallEngine::shared();
    for (auto _ : state) {
        const bench::TimerGap idle = bench::longestTimerGap(9'000);
        const std::int64_t baseline = bench::resetPeak();

        QTemporaryDir folder;
        auto opened = AppDatabase::open(folder.filePath(QStringLiteral("quillora.sqlite")));
        if (!opened) {
            state.SkipWithError("the database did not open");
            return;
        }
        std::unique_ptr<AppDatabase> db = std::move(*opened);
        std::vector<std::unique_ptr<test::LiveStreamFixture>> streams;
        for (int i = 0; i < kStreams; ++i) {
            streams.push_back(test::LiveStreamFixture::live(QSize(1280, 720)));
            if (!streams.back()) {
                state.SkipWithError("the loopback stream did not start");
                return;
            }
        }
        bench::ServiceEngine speech(*db, 0);
        const std::shared_ptr<bench::ServiceEngine::TimedRecognizer> recognizer = speech.recognizer;
        auto queue = std::make_shared<RecognitionQueue>();
        LiveMonitorService monitor(LiveMonitorCollaborators{
            [&] {
                LiveTabCollaborators collaborators = LiveTabCollaborators::defaults();
                collaborators.recognizer = recognizer;
                collaborators.queue = queue;
                collaborators.store = db.get();
                collaborators.clock = wallClock;
                return collaborators;
            },
            db.get(), wallClock, LiveMonitorCollaborators::defaults().schedule});

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/Live/qml/LiveMonitorWindow.qml")));
        std::unique_ptr<QObject> window(
            component.createWithInitialProperties({{QStringLiteral("monitor"), QVariant::fromValue(&monitor)}}));
        auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
        if (!quickWindow) {
            state.SkipWithError(qPrintable(component.errorString()));
            return;
        }
        quickWindow->show();
        bench::runEventsFor(1'000);
        for (int i = 0; i < kStreams; ++i)
            monitor.addStream(streams[size_t(i)]->playlistUrl(), QStringLiteral("Stream %1").arg(i + 1), {});
        bench::runEventsFor(5'000);

        const int windowsBefore = recognizer->times.windows;
        const double cpuBefore = bench::threadCpuMs();
        const bench::TimerGap gap = bench::longestTimerGap(kWatchedMs);
        const double guiCpuMs = bench::threadCpuMs() - cpuBefore;
        const double minutes = kWatchedMs / 60'000.0;
        state.counters["gui_thread_core_share"] = guiCpuMs / kWatchedMs;
        state.counters["target_gui_thread_core_share"] = 0.5;
        state.counters["longest_gap_ms"] = double(gap.longestMs);
        state.counters["busy_in_longest_gap_ms"] = gap.busyMs;
        state.counters["waiting_for_a_core_in_longest_gap_ms"] = gap.waitingMs;
        state.counters["idle_longest_gap_ms"] = double(idle.longestMs);
        state.counters["target_gap_ms"] = bench::kStallLimitMs / 4;
        state.counters["peak_resident_MB"] = double(bench::residentStatus("VmHWM:")) / (1 << 20);
        state.counters["added_resident_MB"] = double(bench::residentStatus("VmHWM:") - baseline) / (1 << 20);
        state.counters["windows_per_minute_per_stream"] =
            double(recognizer->times.windows - windowsBefore) / kStreams / minutes;
        state.counters["pass_s"] = recognizer->times.secondsPerBatch();
        state.counters["windows_per_pass"] = recognizer->times.windowsPerBatch();
        double load = 0;
        state.counters["load_average"] = getloadavg(&load, 1) == 1 ? load : 0;
        state.SetLabel(quickWindow->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL
                           ? "OpenGL scene graph"
                           : "another scene graph backend");
        window.reset();
    }
}

BENCHMARK(BM_FiveStreamsInThePageForAMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
