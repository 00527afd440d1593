#pragma once

#include "capture/subject.h"

#include <QList>
#include <QString>

namespace quillora {

// One button of a subject's palette: the face, a short name under it (and its
// help text), and the text pressing it appends to the notation, spaces and line
// feeds included.
struct SubjectSymbol {
    QString display;
    QString label;
    QString output;

    // Distinct within a palette, where labels alone are not.
    QString id() const { return label + display; }
};

// The subject's fixed palette in screen order: 12 entries for Math, 24 for the others.
const QList<SubjectSymbol> &subjectSymbols(Subject subject);

} // namespace quillora
