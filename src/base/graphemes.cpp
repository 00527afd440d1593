/*
 * Splits, counts and cuts text at the grapheme boundaries QTextBoundaryFinder reports, so a cut
 * never falls inside a cluster. Each function walks a finder of its own, and they share no state.
 */
#include "base/graphemes.h"

#include <QTextBoundaryFinder>

namespace quillora {

QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstGraphemes(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // A count of zero or less takes nothing, so the result is empty.
    for (qsizetype taken = 0; taken < count; ++taken) {
        if (finder.toNextBoundary() == -1)
            break;
        end = finder.position();
    }
    return text.left(end);
}

QString firstGraphemesWithinBytes(const QString &text, qsizetype bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        // Only the newest cluster is encoded and charged to the budget: with 2 bytes, "a€" spends
        // 1 on "a", then "€" needs 3 and leaves -2, so "a" is returned.
        bytes -= QStringView(text).sliced(end, next - end).toUtf8().size();
        if (bytes < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QString lastGrapheme(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // In an empty text there is no earlier boundary, and this is -1.
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? QString() : text.mid(start);
}

} // namespace quillora
