// A three-hour transcript (2,700 segments of about four seconds) through every
// transcript export. Targets, read from the report: the text builders within
// 20 ms; the Word file within 0.5 s and the PDF within 2 s, each beside
// BM_WritePlainText, the cost of writing the same transcript as plain text.
#include "export/textfile.h"
#include "export/transcriptexporter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace quillora;

// 2,700 segments, one every 4 s, make 10,800 s, or three hours.
std::vector<TranscriptSegment> threeHourTranscript()
{
    std::vector<TranscriptSegment> segments;
    for (int i = 0; i < 2700; ++i) {
        const double start = i * 4.0;
        // Every seventh segment ends a sentence, every fiftieth follows a pause.
        const QString text = QStringLiteral("and this is segment %1 of the lecture where the speaker keeps going%2")
                                 .arg(i)
                                 .arg(i % 7 == 0 ? QStringLiteral(".") : QString());
        // Segments normally end 0.1 s before the next begins. Number 49 ends at 199.9 s and number
        // 50 starts at 203 instead of 200, a pause of 3.1 s; its end stays at 203.9.
        segments.push_back({QStringLiteral("s"), QStringLiteral("v"), start + (i % 50 == 0 ? 3 : 0), start + 3.9,
                            text, 0});
    }
    return segments;
}

const std::vector<TranscriptSegment> &transcript()
{
    // Built on the first call, then shared by reference, so the exporters all work on the same
    // segments.
    static const std::vector<TranscriptSegment> segments = threeHourTranscript();
    return segments;
}

QString outputPath(const char *name)
{
    // One directory for the whole process, removed at exit; the iterations of a benchmark write to
    // the same path.
    static QTemporaryDir dir;
    return dir.filePath(QString::fromUtf8(name));
}

void BM_BuildParagraphText(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TranscriptExporter::makePlainText(transcript(), QStringLiteral("Lecture"), false));
}

void BM_BuildSubtitles(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TranscriptExporter::makeSRT(transcript()));
}

void BM_BuildStyledTranscript(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TranscriptExporter::makeAttributedTranscript(transcript(), QStringLiteral("Lecture"), true));
}

// Builds the text inside the loop, so the baseline covers building and writing.
// BM_BuildParagraphText passes false as the last argument, so its time is not simply a share of
// this one.
void BM_WritePlainText(benchmark::State &state)
{
    for (auto _ : state) {
        auto written = writeTextFile(outputPath("lecture.txt"),
                                     TranscriptExporter::makePlainText(transcript(), QStringLiteral("Lecture"), true));
        if (!written.ok())
            state.SkipWithError("plain text write failed");
    }
}

void BM_WriteDocx(benchmark::State &state)
{
    // Styled once before the loop, so just the Word writer is timed; BM_BuildStyledTranscript
    // measures the styling with the same arguments.
    const StyledText text = TranscriptExporter::makeAttributedTranscript(transcript(), QStringLiteral("Lecture"), true);
    for (auto _ : state) {
        if (!TranscriptExporter::writeDocx(text, outputPath("lecture.docx")).ok())
            state.SkipWithError("Word write failed");
    }
}

void BM_WritePDF(benchmark::State &state)
{
    // As for Word, styling stays outside the measured loop.
    const StyledText text = TranscriptExporter::makeAttributedTranscript(transcript(), QStringLiteral("Lecture"), true);
    for (auto _ : state) {
        if (!TranscriptExporter::writePDF(text, outputPath("lecture.pdf")).ok())
            state.SkipWithError("PDF write failed");
    }
}

BENCHMARK(BM_BuildParagraphText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSubtitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStyledTranscript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDocx)->Unit(benchmark::kMillisecond);
// Fixed at three passes, while the other benchmarks let the library choose how often to repeat.
BENCHMARK(BM_WritePDF)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
