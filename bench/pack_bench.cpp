// Exporting and importing a version 2 pack with a 256 MB recording, each against a
// plain copy of the same bytes in the same run (target: within 2x), with the peak
// memory above the process's baseline (target: under 64 MB; recordings are
// streamed, never loaded). Refusing hostile packs of a few kilobytes that expand
// to gigabytes, beside importing a small real pack (target: under a second and
// 100 MB above the process's baseline). Run alone: `build/bench/bench_pack`.
#include "export/pack/packcompression.h"
#include "export/pack/packexport.h"
#include "export/pack/packimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr qint64 recordingBytes = qint64(256) << 20;

// A library in its own home, its recording folder holding one large recording.
struct BenchLibrary {
    QTemporaryDir home;
    std::unique_ptr<quillora::AppDatabase> db;

    BenchLibrary()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        qputenv("TMPDIR", QFile::encodeName(home.path()));
        QDir().mkpath(folder());
        auto opened = quillora::AppDatabase::open(folder() + "/quillora.sqlite");
        if (!opened)
            std::abort();
        db = std::move(*opened);
    }
    QString folder() const { return home.path() + "/Quillora"; }
    void exec(std::string_view sql, const quillora::SqlArguments &values = {}) const
    {
        (void)db->dbQueue().write([&](quillora::Connection &c) { return c.execute(sql, values); });
    }
};

// Media is already compressed: random bytes stand in for it, so zstd cannot shrink them.
void writeRecording(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < recordingBytes; written += chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
    }
}

// Peak resident memory since the last reset, in bytes.
std::int64_t residentPeak()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}
std::int64_t residentNow()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}
// Starts a new peak measurement at the current resident size.
std::int64_t resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentNow();
}

void reportPeak(benchmark::State &state, std::int64_t baseline, std::int64_t peak)
{
    state.counters["peak_above_baseline_MB"] = double(peak - baseline) / (1 << 20);
}

void BM_PlainCopy(benchmark::State &state)
{
    BenchLibrary lib;
    const QString recording = lib.folder() + "/recordings/talk.m4a";
    writeRecording(recording);
    const QString destination = lib.home.path() + "/copy.m4a";
    std::int64_t peak = 0, baseline = resetPeak();
    for (auto _ : state) {
        if (!QFile::copy(recording, destination))
            state.SkipWithError("copy failed");
        peak = std::max(peak, residentPeak());
        state.PauseTiming();
        QFile::remove(destination);
        state.ResumeTiming();
    }
    reportPeak(state, baseline, peak);
    state.SetBytesProcessed(state.iterations() * recordingBytes);
}

void BM_ExportVersion2(benchmark::State &state)
{
    BenchLibrary lib;
    const QString recording = lib.folder() + "/recordings/talk.m4a";
    writeRecording(recording);
    lib.exec("INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) VALUES ('v', ?, 'Talk', 1, 1, 1)",
             {recording});
    const QString destination = lib.home.path() + "/talk.quillora";
    std::int64_t peak = 0, baseline = resetPeak();
    for (auto _ : state) {
        if (!quillora::QuilloraPack::exportPack({"v"}, std::nullopt, destination, true, *lib.db).ok())
            state.SkipWithError("export failed");
        peak = std::max(peak, residentPeak());
    }
    reportPeak(state, baseline, peak);
    state.SetBytesProcessed(state.iterations() * recordingBytes);
}

void BM_ImportVersion2(benchmark::State &state)
{
    QTemporaryDir packs;
    const QString pack = packs.path() + "/talk.quillora";
    {
        BenchLibrary source;
        const QString recording = source.folder() + "/recordings/talk.m4a";
        writeRecording(recording);
        source.exec("INSERT INTO videos (id, filePath, title, durationSeconds, createdAt, openedAt) VALUES ('v', ?, 'Talk', 1, 1, 1)",
                    {recording});
        if (!quillora::QuilloraPack::exportPack({"v"}, std::nullopt, pack, true, *source.db).ok())
            state.SkipWithError("export failed");
    }
    BenchLibrary target;
    std::int64_t peak = 0, baseline = resetPeak();
    for (auto _ : state) {
        if (!quillora::QuilloraPack::importPack(pack, *target.db).ok())
            state.SkipWithError("import failed");
        peak = std::max(peak, residentPeak());
        state.PauseTiming();
        target.exec("DELETE FROM videos");
        QDir(target.folder() + "/recordings").removeRecursively();
        state.ResumeTiming();
    }
    reportPeak(state, baseline, peak);
    state.SetBytesProcessed(state.iterations() * recordingBytes);
}

QByteArray compressed(const QByteArray &text)
{
    return *quillora::PackCompression::compress(text);
}

// Version 1 bombs of a few kilobytes: ten million empty rows, and 5 GiB of spaces
// between two rows (the slowest to refuse: the manifest's limit is read first).
QByteArray packOf(int kind)
{
    const QByteArray head = R"({"format":"quillora-pack","version":1,"tables":{"videos":[)";
    if (kind == 1)
        return compressed(head
                          + R"({"id":"v","filePath":"youtube:v","title":"T","durationSeconds":1,"createdAt":1,)"
                            R"("openedAt":1}]}})");
    if (kind == 0) {
        QByteArray rows = head;
        for (int i = 0; i < 10'000'000; ++i)
            rows += "{},";
        return compressed(rows + "{}]}}");
    }
    const QByteArray spaces = compressed(QByteArray(1 << 20, ' '));
    QByteArray bomb = compressed(head + "{},");
    for (int i = 0; i < (5 << 10); ++i)
        bomb += spaces;
    return bomb + compressed("{}]}}");
}

// Arg 0: the rows bomb, 1: a small real pack (the baseline), 2: the spaces bomb.
void BM_ImportOrRefuse(benchmark::State &state)
{
    QTemporaryDir packs;
    const QString pack = packs.path() + "/in.quillora";
    {
        QFile file(pack);
        file.open(QIODevice::WriteOnly);
        file.write(packOf(int(state.range(0))));
    }
    BenchLibrary target;
    std::int64_t peak = 0, baseline = resetPeak();
    for (auto _ : state) {
        const bool imported = quillora::QuilloraPack::importPack(pack, *target.db).ok();
        if (imported != (state.range(0) == 1))
            state.SkipWithError("the pack was not taken or refused as expected");
        peak = std::max(peak, residentPeak());
        state.PauseTiming();
        target.exec("DELETE FROM videos");
        state.ResumeTiming();
    }
    reportPeak(state, baseline, peak);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportVersion2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportVersion2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportOrRefuse)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
