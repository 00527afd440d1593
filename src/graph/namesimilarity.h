#pragma once

#include <QString>
#include <QStringList>

namespace quillora {

// The user-perceived characters (grapheme clusters) of a text, each in Unicode
// composed form, so canonically equivalent characters compare equal.
QStringList graphemeClusters(const QString &text);

// Levenshtein distance over characters: one for each insertion, deletion and
// substitution. Two rows at a time.
int editDistance(const QStringList &a, const QStringList &b);

// 1 − distance ÷ the longer length, in characters; 1 for two empty texts. Both
// texts are compared as given (callers lower-case them first).
double nameSimilarity(const QString &a, const QString &b);
// The same over texts already split into characters.
double nameSimilarity(const QStringList &a, const QStringList &b);

// Equal after full Unicode lower-casing, as canonically equivalent texts.
bool sameNameIgnoringCase(const QString &a, const QString &b);

} // namespace quillora
