#pragma once

#include <QString>
#include <QStringList>

namespace quillora {

// The clean-up of an annotation reply before it is stored.

// The categories the annotation prompt asks the model to decide between and not
// to write: "PLAIN TEXT", "CHART", "GRAPH", "PLOT", "FORMULA", "EQUATION", "CODE", "TABLE".
const QStringList &categoryLabels();

// Drops a first line that is only a category label, in any letter case and with
// punctuation around it ("Formula:", "**CHART**"); the rest comes back trimmed of
// white space and line breaks. Otherwise the reply comes back unchanged.
QString stripCategoryLabel(const QString &reply);

// True when the annotation is a LaTeX array or tabular built from a chart's axis:
// the recognised text holds at least three years from 1900 to 2099 and no "=",
// "∫" or "∑".
bool isSpuriousYearTable(const QString &annotation, const QString &recognisedText);

} // namespace quillora
