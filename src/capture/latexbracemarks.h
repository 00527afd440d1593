#pragma once

#include <QChar>
#include <QString>

namespace quillora {

// The chains turn "\frac{" into "(", "}{" into ")/(" and "\sqrt{" into "√(", then
// drop every brace that is left, so the parenthesis of a denominator or a root
// would never close. Before a conversion, the brace that closes a
// "\frac{…}{…}"'s second group and the one that closes a "\sqrt{…}" group are
// found by counting braces and replaced by a mark no substitution touches; after
// it, each mark becomes ")". A group that never closes, or a "\frac" without two
// braced groups ("\frac12"), gets no mark.
struct LatexBraceMarks {
    QString text;  // the formula with its closing braces marked
    QChar mark;    // a private-use character that does not occur in the formula

    static LatexBraceMarks place(const QString &formula);
    // The converted text with every mark turned into ")".
    QString closeParentheses(QString converted) const;
};

} // namespace quillora
