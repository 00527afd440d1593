/*
 * Stores the user's formula corrections and turns recent ones into examples for a prompt.
 * recordCorrection() writes the rows that buildFewShotPrompt() reads back, so the database is the
 * only link between them.
 */
#include "capture/formulacorrectionservice.h"

#include "base/trimming.h"
#include "store/appdatabase.h"

#include <QDateTime>
#include <QUuid>

namespace quillora {

FormulaCorrectionService &FormulaCorrectionService::shared()
{
    static FormulaCorrectionService service(AppDatabase::shared());
    return service;
}

void FormulaCorrectionService::recordCorrection(const std::optional<QString> &ocrText,
                                                const std::optional<QString> &aiOutput, const QString &userCorrected,
                                                const std::optional<QString> &videoId)
{
    // Output the user left unchanged is no correction. Without any AI output there is nothing to
    // compare, so the text goes on to the next check.
    if (aiOutput && *aiOutput == userCorrected)
        return;
    // Trimming serves this test only; the row keeps the user's text as given.
    if (trimHorizontalWhitespace(userCorrected).isEmpty())
        return;
    // Fields are filled by position, so their order must match the struct's members. The insert's
    // result is discarded, and callers learn nothing of a failure.
    const FormulaCorrection correction{
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        ocrText,
        aiOutput,
        userCorrected,
        videoId,
        QDateTime::currentSecsSinceEpoch(),
    };
    (void)m_database.insertFormulaCorrection(correction);
}

QString FormulaCorrectionService::buildFewShotPrompt(int limit) const
{
    const auto corrections = m_database.fetchRecentFormulaCorrections(limit);
    // A failed read and an empty history both give an empty string, so the heading never appears
    // without examples.
    if (!corrections || corrections->empty())
        return {};
    QString block = QStringLiteral("\n\nHere are examples of corrections the user has made to previous outputs. "
                                   "Learn from these to improve accuracy:\n\n");
    int number = 0;
    for (const FormulaCorrection &correction : *corrections) {
        block += QStringLiteral("Example %1:\n").arg(++number);
        // An absent input or output drops its line, so an example may hold only its number and the
        // correct output.
        if (correction.ocrText)
            block += QStringLiteral("  OCR input: ") + *correction.ocrText + u'\n';
        if (correction.aiOutput)
            block += QStringLiteral("  Your previous output (WRONG): ") + *correction.aiOutput + u'\n';
        block += QStringLiteral("  Correct output: ") + correction.userCorrected + QStringLiteral("\n\n");
    }
    block += QStringLiteral("Apply these patterns to improve your output. Pay attention to how the user formats "
                            "matrices, vectors, and equations.\n");
    return block;
}

} // namespace quillora
