#pragma once

#include "capture/annotation.h"

#include <QColor>

class QPainter;

namespace quillora {

// Draws one mark as the annotation sheet shows it, in `color`.
void paintAnnotation(QPainter &painter, const Annotation &annotation, const QColor &color);

} // namespace quillora
