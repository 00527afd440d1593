#pragma once

#include <QList>
#include <QString>

namespace quillora {

// One literal substitution of a readable-LaTeX chain.
struct LatexSubstitution {
    QString search;
    QString replacement;
};
using LatexChain = QList<LatexSubstitution>;

// The capture row's chain, run after its matrix pass.
const LatexChain &captureRowChain();
// The math editor preview's chain.
const LatexChain &previewChain();

// Applies each substitution in turn to the result of the one before: plain text,
// case-sensitive, left to right, non-overlapping, never re-scanning its own output.
// The order is behaviour: "\int" and "\infty" come before "\in".
void applyChain(QString &text, const LatexChain &chain);

} // namespace quillora
