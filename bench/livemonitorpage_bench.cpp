// Five loopback streams in the real live-monitor page for a minute, as in use: each
// with its player, its ffmpeg child and its tile, and every window transcribed by the
// real engine at the small model's dimensions through the one recogniser queue, which
// keeps the CPU as busy as transcription does. Reported: the longest gap of a 50 ms
// GUI-thread timer (target: at most 100 ms, a quarter of GStreamer's 0.4 s stall
// limit) beside the same timer's gap on the idle machine, measured first in the same
// run; the peak resident memory; and the segments each stream got per minute (12 when
// every window is transcribed). Run it on the X server: QT_QPA_PLATFORM=xcb under
// scripts/with-test-services.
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
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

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
        auto recognizer = std::make_shared<bench::EngineRecognizer>(true);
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

        const bench::TimerGap gap = bench::longestTimerGap(kWatchedMs);
        double segments = 0;
        for (LiveTab *tab : monitor.activeSessions()) {
            const auto stored = db->fetchTranscriptSegments(tab->sessionId());
            segments += stored.ok() ? double(stored->size()) : 0;
        }
        const double minutes = (kWatchedMs + 5'000) / 60'000.0;
        state.counters["longest_gap_ms"] = double(gap.longestMs);
        state.counters["busy_in_longest_gap_ms"] = gap.busyMs;
        state.counters["idle_longest_gap_ms"] = double(idle.longestMs);
        state.counters["target_gap_ms"] = bench::kStallLimitMs / 4;
        state.counters["peak_resident_MB"] = double(bench::residentStatus("VmHWM:")) / (1 << 20);
        state.counters["added_resident_MB"] = double(bench::residentStatus("VmHWM:") - baseline) / (1 << 20);
        state.counters["segments_per_minute_per_stream"] = segments / kStreams / minutes;
        state.counters["pass_s"] = recognizer->passSeconds / std::max(1, recognizer->passes);
        window.reset();
    }
}

BENCHMARK(BM_FiveStreamsInThePageForAMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
