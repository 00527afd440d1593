#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <array>

namespace quillora {

// The stroke width of every outline and arrow, in points.
inline constexpr double kAnnotationStrokeWidth = 2.0;

// The rectangle between two drag corners, whichever way the drag went.
QRectF annotationDragRect(QPointF start, QPointF end);
// The two open head lines of an arrow, each 12 points from `end` back along the
// shaft at 30° either side; an arrow of zero length points right.
std::array<QLineF, 2> annotationArrowHead(QPointF start, QPointF end);
// Where a stroke of `kAnnotationStrokeWidth` runs so that its outer edge touches
// the drag rectangle's edge and the whole line lies inside it.
QRectF annotationOutlineRect(QRectF dragRect);

} // namespace quillora
