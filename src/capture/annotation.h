#pragma once

#include "capture/annotationtool.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillora {

// One finished mark over a capture, in the drawing layer's points (origin top left).
// It lives only while the annotation sheet is open; nothing stores it.
struct Annotation {
    QUuid id;
    AnnotationTool tool = AnnotationTool::arrow;
    QPointF start;
    QPointF end;
    int colorIndex = 0;          // into annotationColors()
    std::optional<QString> text; // the label, for the text tool only
};

} // namespace quillora
