// Runs both readings of LaTeX over arbitrary text, the way a model's answer or a
// user's typing reaches the capture row and the editor preview.
#include "capture/readablelatex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quillora;

namespace {

qsizetype privateUseCount(const QString &text)
{
    qsizetype count = 0;
    for (QChar c : text)
        count += c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
    return count;
}

// Every backslash and brace is converted or dropped, and the marks that close
// fractions and roots never survive: the private-use characters that come out are
// exactly those that went in.
void checkReading(const QString &formula, const QString &reading)
{
    if (reading.contains(u'\\') || reading.contains(u'{') || reading.contains(u'}'))
        std::abort();
    if (privateUseCount(reading) != privateUseCount(formula))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &formula : splitFormulas(text)) {
        if (formula.isEmpty() || formula.contains(QStringLiteral("$$")))
            std::abort();
        checkReading(formula, readableLatex(formula));
        checkReading(formula, latexPreviewText(formula));
    }
    for (const QStringList &lines : {latexDisplayLines(text), latexPreviewLines(text)}) {
        for (const QString &line : lines) {
            if (line.isEmpty())
                std::abort();
        }
    }
    return 0;
}
