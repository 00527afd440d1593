// A coverage of five streams over eight hours: a segment every 5 s on each stream
// (28,800 in all), 300 quotes, 300 alerts and 200 captures of about 200 KB, in a real
// database file. Reported, each beside its baseline from the same run:
// - the timeline text against the store reads it makes (target: building the text
//   adds at most half of the reads' time, `added_ratio` <= 0.5);
// - the GUI thread's longest busy stretch while a brief is asked for, its providers on
//   a local server (target `longest_busy_ms` <= 10);
// - the bundle export against the same reads plus a plain copy of the same images
//   (target `export_ratio` <= 1.3).
#include "ai/providers/aimanager.h"
#include "ai/providers/keystore.h"
#include "ai/providers/memorykeystore.h"
#include "live/coveragebriefservice.h"
#include "live/coverageexporter.h"
#include "live/coveragetimeline.h"
#include "store/appdatabase.h"

#include "ai/providers/fakelocalmodelruntime.h"
#include "support/localhttpserver.h"
#include "support/temphome.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <random>

namespace {

using namespace quillora;

// All session, quote, alert and capture times are this instant plus seconds, so the stored data
// does not depend on the day the bench runs.
constexpr std::int64_t kStart = 1'736'121'600;
constexpr int kStreams = 5;
// 8 × 3600 / 5 = 5,760 segments a stream. Multiplied by 5 further down it gives the length of a
// stream in seconds, 28,800; that 5 is the segment length, not kStreams.
constexpr int kSegmentsPerStream = 8 * 3600 / 5;

// The store and image folder that the three benchmarks share. Members are destroyed in reverse
// order, so the database declared after `folder` is closed before the directory holding its file
// is removed.
struct CoverageWorld {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> db;
    CoverageSession coverage{QStringLiteral("BENCH-COVERAGE"), QStringLiteral("Election night"), kStart,
                             kStart + 8 * 3600, kStart};
    QString capturesFolder;

    CoverageWorld()
    {
        auto opened = AppDatabase::open(folder.filePath(QStringLiteral("quillora.sqlite")));
        if (!opened)
            std::abort();
        db = std::move(*opened);
        capturesFolder = folder.filePath(QStringLiteral("live-captures"));
        QDir().mkpath(capturesFolder);
        // One generator with a fixed seed supplies the positions and the image bytes, so runs see
        // the same data. An extra draw anywhere shifts each value drawn after it.
        std::mt19937 random(7);
        // Left uninitialized because the capture loop overwrites all 204,800 bytes before each
        // file is written.
        QByteArray image(200 * 1024, Qt::Uninitialized);
        // The first insert that fails returns its error out of the lambda, and the check after the
        // call aborts: figures measured over a half-filled store would mean nothing.
        auto written = db->dbQueue().write([&](Connection &c) -> Result<void, StoreError> {
            if (auto saved = AppDatabase::saveCoverageSession(c, coverage); !saved)
                return saved;
            for (int s = 0; s < kStreams; ++s) {
                LiveSession session;
                session.id = QStringLiteral("STREAM-%1").arg(s);
                session.title = QStringLiteral("Stream %1: Live").arg(s);
                session.sourceURL = QStringLiteral("https://cdn.example/%1.m3u8").arg(s);
                session.startedAt = kStart + s;
                session.createdAt = kStart + s;
                // The link the coverage reads depend on: they are asked for by coverage id, while
                // segments, quotes, alerts and captures carry just their session's id.
                session.coverageId = coverage.id;
                if (auto saved = AppDatabase::saveLiveSession(c, session); !saved)
                    return saved;
                for (int i = 0; i < kSegmentsPerStream; ++i) {
                    // Segments lie end to end: number 0 covers 0 to 5 s, number 5,759 covers
                    // 28,795 to 28,800 s.
                    const TranscriptSegment segment{
                        QStringLiteral("SEG-%1-%2").arg(s).arg(i), session.id, i * 5.0, i * 5.0 + 5,
                        QStringLiteral("the committee said the measure would come to the floor before the recess, %1")
                            .arg(i),
                        kStart};
                    if (auto inserted = AppDatabase::insertTranscriptSegments(c, {segment}); !inserted)
                        return inserted;
                }
                for (int i = 0; i < 60; ++i) {
                    // A whole second from 0 to 28,799, shared by the quote and the alert of this
                    // round. A quote lasts 30 s, so one drawn near the end runs past the stream,
                    // at most to 28,829 s.
                    const double at = double(random() % (kSegmentsPerStream * 5));
                    const LiveQuote quote{QStringLiteral("Q-%1-%2").arg(s).arg(i), session.id,
                                          QStringLiteral("the measure would come to the floor"), at, at + 30,
                                          session.title, session.sourceURL, kStart + std::int64_t(at)};
                    const LiveAlert alert{QStringLiteral("A-%1-%2").arg(s).arg(i), session.id,
                                          QStringLiteral("committee"), QStringLiteral("the committee said"), at,
                                          kStart + std::int64_t(at)};
                    if (auto inserted = AppDatabase::insertLiveQuote(c, quote); !inserted)
                        return inserted;
                    if (auto inserted = AppDatabase::insertLiveAlert(c, alert); !inserted)
                        return inserted;
                }
                for (int i = 0; i < 40; ++i) {
                    // Stream and index together make the file name unique in the one shared
                    // folder. The plain copy in the export benchmark relies on this, since it puts
                    // the images into one folder by file name alone.
                    const QString id = QStringLiteral("CAPTURE-%1-%2").arg(s).arg(i);
                    const QString path = capturesFolder + u'/' + id + QStringLiteral(".png");
                    // Fresh random bytes for each capture, so no two images share their content
                    // and the data hardly compresses. The files are not decodable pictures in
                    // spite of their extension.
                    for (char &byte : image)
                        byte = char(random());
                    QFile file(path);
                    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
                        std::abort();
                    const double at = double(random() % (kSegmentsPerStream * 5));
                    const LiveCapture capture{id, session.id, path, at, session.title, session.sourceURL,
                                              kStart + std::int64_t(at)};
                    if (auto inserted = AppDatabase::insertLiveCapture(c, capture); !inserted)
                        return inserted;
                }
            }
            return {};
        });
        if (!written)
            std::abort();
    }
};

// Filled on the first call and kept until the process ends. The benchmarks call it ahead of their
// state loop, so filling the store is not part of a measured iteration.
CoverageWorld &world()
{
    static CoverageWorld made;
    return made;
}

// Goes through nanoseconds because QElapsedTimer::elapsed() returns whole milliseconds, too coarse
// for the 1 ms ticks and the ratios below.
double msSince(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Each iteration does the reads twice, once alone and once as input to the text, and times them
// separately. The benchmark's own time covers both, so the counters are the figures to read.
void BM_TimelineBesideItsReads(benchmark::State &state)
{
    CoverageWorld &w = world();
    double readsMs = 0;
    double timelineMs = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<CoverageStreamRecords> streams = readCoverageStreams(*w.db, w.coverage.id);
        readsMs += msSince(timer);
        benchmark::DoNotOptimize(streams.data());

        timer.restart();
        const QString text = coverageTimelineText(w.coverage, readCoverageStreams(*w.db, w.coverage.id));
        timelineMs += msSince(timer);
        // QString::size() counts UTF-16 units, not bytes, and is reported as timeline_chars.
        bytes = text.size();
    }
    const double n = double(state.iterations());
    state.counters["reads_ms"] = readsMs / n;
    state.counters["timeline_ms"] = timelineMs / n;
    // The reads are inside both times, so the difference is what building the text costs. Reads of
    // 40 ms and a timeline of 56 ms give 16 / 40 = 0.4, within the target.
    state.counters["added_ratio"] = (timelineMs - readsMs) / readsMs;
    state.counters["target_added_ratio"] = 0.5;
    state.counters["timeline_chars"] = double(bytes);
}

// The providers of a brief run: Anthropic on a local server, answering at once. The
// server's address is a user setting, kept in a home of the bench's own.
struct BriefWorld {
    test::TempHome home;
    test::LocalHttpServer server;
    MemoryKeyStore keys;
    std::unique_ptr<AIManager> ai;

    BriefWorld()
    {
        // Written before the manager is made, so the local address is in place whenever the
        // provider looks it up.
        QSettings().setValue(AnthropicProvider::kBaseUrlSetting, server.baseUrl());
        (void)keys.saveAPIKey(apikeyaccount::anthropic, QStringLiteral("bench-key"));
        // The nested braces become an object whose "content" is an array of one text block:
        // {"content":[{"type":"text","text":"..."}]}. One brace level fewer would drop the array.
        const nlohmann::json reply{{"content", {{{"type", "text"}, {"text", "# Brief\n\nThe night in brief."}}}}};
        server.setReply(QStringLiteral("/v1/messages"), test::HttpResponse::json(QByteArray::fromStdString(reply.dump())));
        ai = std::make_unique<AIManager>(keys, std::make_unique<test::FakeLocalModelRuntime>());
    }
};

void BM_GuiThreadDuringABriefRun(benchmark::State &state)
{
    CoverageWorld &w = world();
    BriefWorld providers;
    // The service's clock stands at nine hours, one hour after the coverage ends.
    CoverageBriefService service(*providers.ai, *w.db, [] { return kStart + 9 * 3600; });
    double longestMs = 0;
    for (auto _ : state) {
        // A 1 ms timer on the GUI thread: its longest gap is the longest stretch the
        // thread spent on anything else.
        QElapsedTimer sinceTick;
        double longestGap = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, msSince(sinceTick));
            sinceTick.restart();
        });
        // Started before the brief is requested, so work done synchronously at the start of
        // generateBrief delays the first tick and is counted. A gap includes the timer's own
        // interval, so even an idle thread shows about 1 ms.
        sinceTick.start();
        ticker.start();
        // waitFor runs an event loop on this thread until the coroutine finishes; without it the
        // ticker could not fire.
        const std::optional<CoverageBrief> brief = QCoro::waitFor(service.generateBrief(w.coverage));
        ticker.stop();
        if (!brief)
            state.SkipWithError("no brief came back");
        // The maximum over the iterations, not their mean, because the target limits the worst
        // stretch.
        longestMs = std::max(longestMs, longestGap);
    }
    state.counters["longest_busy_ms"] = longestMs;
    state.counters["target_ms"] = 10;
}

void BM_ExportBesideReadsAndAPlainCopy(benchmark::State &state)
{
    CoverageWorld &w = world();
    const CoverageExporter::BundleSources sources{w.db.get(), w.capturesFolder, [] { return kStart; }};
    double exportMs = 0;
    double baselineMs = 0;
    for (auto _ : state) {
        // A new folder each time, so no export meets the files of an earlier one. It is created
        // before the timer starts and removed after the last reading, which keeps both out of the
        // counters.
        QTemporaryDir destination;
        QElapsedTimer timer;
        timer.start();
        const Result<QString, ExportError> exported =
            CoverageExporter::writeBundle(w.coverage, destination.path(), sources, QLocale());
        exportMs += msSince(timer);
        if (!exported)
            state.SkipWithError("the export failed");

        // The export's own reads, and the same images copied without a word of Markdown.
        QTemporaryDir plain;
        timer.restart();
        auto sessions = w.db->fetchCoverageLiveSessions(w.coverage.id);
        auto quotes = w.db->fetchCoverageQuotes(w.coverage.id);
        auto captures = w.db->fetchCoverageCaptures(w.coverage.id);
        auto alerts = w.db->fetchCoverageAlerts(w.coverage.id);
        auto briefs = w.db->fetchCoverageBriefs(w.coverage.id);
        // Adds up to 5 × 5,760 = 28,800. The sum is handed to DoNotOptimize below so that the
        // transcript reads count as used.
        std::size_t segments = 0;
        for (const LiveSession &session : *sessions)
            segments += w.db->fetchTranscriptSegments(session.id)->size();
        // QFile::copy does not overwrite an existing file, so this needs the empty folder and the
        // unique names: 200 copies, about 41 MB.
        for (const LiveCapture &capture : *captures)
            QFile::copy(capture.imagePath, plain.filePath(QFileInfo(capture.imagePath).fileName()));
        baselineMs += msSince(timer);
        benchmark::DoNotOptimize(segments);
        benchmark::DoNotOptimize(briefs.ok() && quotes.ok() && alerts.ok());
    }
    const double n = double(state.iterations());
    state.counters["export_ms"] = exportMs / n;
    state.counters["baseline_ms"] = baselineMs / n;
    // A ratio of totals, equal to the ratio of the two means: 520 ms against 400 ms gives 1.3,
    // just at the target.
    state.counters["export_ratio"] = exportMs / baselineMs;
    state.counters["target_ratio"] = 1.3;
}

// Wall-clock time, since file access and waiting for the server use little processor time. The
// iteration counts are fixed because each pass is long.
BENCHMARK(BM_TimelineBesideItsReads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GuiThreadDuringABriefRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportBesideReadsAndAPlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
