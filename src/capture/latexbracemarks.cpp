/*
 * Finds the closing braces that must become parentheses before a substitution chain erases the
 * difference between them. `place` walks the formula once with a stack of open groups and
 * overwrites the relevant braces with one unused character. The caller then runs its chain on
 * `text`, and `closeParentheses` on the same object turns the marks into ")".
 */
#include "capture/latexbracemarks.h"

#include <QList>

#include <bitset>
#include <optional>

namespace quillora {

namespace {

constexpr char16_t firstPrivateUse = 0xE000;
constexpr char16_t lastPrivateUse = 0xF8FF;
constexpr std::size_t privateUseCount = lastPrivateUse - firstPrivateUse + 1;

// The first private-use character the formula does not contain; none only when it
// holds every one of them.
std::optional<QChar> unusedMark(const QString &formula)
{
    std::bitset<privateUseCount> used;
    for (QChar c : formula) {
        if (c.unicode() >= firstPrivateUse && c.unicode() <= lastPrivateUse)
            used.set(c.unicode() - firstPrivateUse);
    }
    for (std::size_t i = 0; i < privateUseCount; ++i) {
        if (!used.test(i))
            return QChar(char16_t(firstPrivateUse + i));
    }
    return std::nullopt;
}

enum class Group { plain, fracNumerator, fracDenominator, sqrtRadicand };

} // namespace

LatexBraceMarks LatexBraceMarks::place(const QString &formula)
{
    static const QString frac = QStringLiteral("\\frac{");
    static const QString sqrt = QStringLiteral("\\sqrt{");
    // A null mark tells `closeParentheses` that there is nothing to restore.
    if (!formula.contains(frac) && !formula.contains(sqrt))
        return {formula, QChar()};
    const std::optional<QChar> mark = unusedMark(formula);
    if (!mark)
        return {formula, QChar()};

    // Each mark replaces exactly one character, so positions found in `formula` stay valid in
    // `text`.
    QString text = formula;
    QList<Group> open;
    const QStringView view(formula);
    qsizetype i = 0;
    // After a trailing backslash `i` ends up one past the size, so the test must be "less than".
    while (i < view.size()) {
        const QChar c = view[i];
        if (c == u'\\') {
            const QStringView rest = view.sliced(i);
            if (rest.startsWith(frac) || rest.startsWith(sqrt)) {
                open.append(rest.startsWith(frac) ? Group::fracNumerator : Group::sqrtRadicand);
                // Both openers are six characters long, so one size serves for either.
                i += frac.size();
                continue;
            }
            // "\\", an escaped brace or a command's first letter: never a group.
            i += 2;
            continue;
        }
        if (c == u'{') {
            open.append(Group::plain);
        } else if (c == u'}' && !open.isEmpty()) {
            const Group closed = open.takeLast();
            // The "}{" between the two groups stays unmarked because the chain itself turns it
            // into ")/(". In "\frac{a}{b}" only the brace at index 10 is marked, which ends as
            // "(a)/(b)".
            if (closed == Group::fracNumerator && i + 1 < view.size() && view[i + 1] == u'{') {
                open.append(Group::fracDenominator);
                i += 2;
                continue;
            }
            if (closed == Group::fracDenominator || closed == Group::sqrtRadicand)
                text[i] = *mark;
        }
        ++i;
    }
    return {text, *mark};
}

QString LatexBraceMarks::closeParentheses(QString converted) const
{
    if (!mark.isNull())
        converted.replace(mark, u')');
    return converted;
}

} // namespace quillora
