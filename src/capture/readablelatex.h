#pragma once

#include <QString>
#include <QStringList>

namespace quillora {

// Formula texts hold LaTeX, one "$$"-delimited equation per line, perhaps with
// plain lines between. These turn them into readable one-line texts with Unicode
// symbols in place of commands; nothing is typeset and nothing is stored. Every
// input yields a text, perhaps empty. "White space" here is horizontal only: line
// breaks inside a formula stay.

// Cuts at every "$$" (a single "$" is no separator), trims white space and line
// breaks from each piece and drops the empty ones.
QStringList splitFormulas(const QString &text);

// The capture row's reading: matrices become "[a b; c d]", then its chain.
QString readableLatex(const QString &formula);
// The math editor preview's reading: its chain alone.
QString latexPreviewText(const QString &formula);

// The reading of each formula of `text`, in order, empty results dropped.
QStringList latexDisplayLines(const QString &text);
QStringList latexPreviewLines(const QString &text);

} // namespace quillora
