#pragma once

#include "capture/subject.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// One button of a subject's palette: the face, a short name under it (and its
// help text), and the text pressing it appends to the notation, spaces and line
// feeds included.
struct SubjectSymbol {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString display MEMBER display CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString output MEMBER output CONSTANT)

public:
    QString display;
    QString label;
    QString output;

    // Distinct within a palette, where labels alone are not.
    QString id() const { return label + display; }
};

// The subject's fixed palette in screen order: 12 entries for Math, 24 for the others.
const QList<SubjectSymbol> &subjectSymbols(Subject subject);

} // namespace quillora

Q_DECLARE_METATYPE(quillora::SubjectSymbol)
