// Readable LaTeX is computed when a capture row's record changes and on every
// keystroke in the math editor, so both must fit well inside one 60 Hz frame
// (16.7 ms), the baseline each figure is reported against: "frames" is the time of
// one iteration in frames. Targets: the display lines of a long lecture's 200
// captures within a quarter of a frame, the preview of one 2,000-character formula
// within a twentieth.
#include "capture/readablelatex.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quillora;

constexpr double framesPerSecond = 60;

// The iteration time as a share of one frame.
benchmark::Counter framesPerIteration(const benchmark::State &state)
{
    return benchmark::Counter(double(state.iterations()) / framesPerSecond,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A vision answer as the prompt asks for it: equations between "$$", a matrix
// equation and a plain line, varied so no two captures are the same.
QString visionAnnotation(int i)
{
    return QStringLiteral("$$%1x - y = 0$$\n$$-x + 2y = %2$$\n"
                          "$$x \\begin{bmatrix} 2 \\\\ -1 \\end{bmatrix} + y \\begin{bmatrix} 1 \\\\ 2 \\end{bmatrix} "
                          "= \\begin{bmatrix} 0 \\\\ %2 \\end{bmatrix}$$\n"
                          "$$\\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a} \\cdot \\sum_{i=1}^{n} \\alpha_i \\leq \\infty$$\n"
                          "Linear combination of columns, slide %1")
        .arg(i)
        .arg(i % 7);
}

void BM_CaptureRowLinesOf200Captures(benchmark::State &state)
{
    QStringList annotations;
    for (int i = 0; i < 200; ++i)
        annotations.append(visionAnnotation(i));
    qsizetype lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const QString &annotation : annotations)
            lines += latexDisplayLines(annotation).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["frames"] = framesPerIteration(state);
    state.counters["target_frames"] = 0.25;
    state.counters["lines"] = double(lines);
}

void BM_PreviewOfA2000CharacterFormula(benchmark::State &state)
{
    QString formula = QStringLiteral("$$");
    const QString piece = QStringLiteral("\\frac{\\partial f}{\\partial x_{1}} + \\sqrt{\\alpha^{2} + \\beta} \\times "
                                         "\\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix} \\to ");
    while (formula.size() < 2000)
        formula += piece;
    formula.truncate(2000);
    formula += QStringLiteral("$$");
    for (auto _ : state) {
        QStringList lines = latexPreviewLines(formula);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["frames"] = framesPerIteration(state);
    state.counters["target_frames"] = 0.05;
}

BENCHMARK(BM_CaptureRowLinesOf200Captures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOfA2000CharacterFormula)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
