#include "capture/annotationgeometry.h"

#include <cmath>
#include <numbers>

namespace quillora {

QRectF annotationDragRect(QPointF start, QPointF end)
{
    return {std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::abs(end.x() - start.x()),
            std::abs(end.y() - start.y())};
}

std::array<QLineF, 2> annotationArrowHead(QPointF start, QPointF end)
{
    constexpr double length = 12;
    constexpr double spread = std::numbers::pi / 6;
    // atan2(0, 0) is 0: an arrow without a shaft gets a rightward head.
    const double theta = std::atan2(end.y() - start.y(), end.x() - start.x());
    const auto back = [&](double angle) {
        return QLineF(end, end - length * QPointF(std::cos(angle), std::sin(angle)));
    };
    return {back(theta - spread), back(theta + spread)};
}

QRectF annotationOutlineRect(QRectF dragRect)
{
    // A rectangle thinner than the stroke keeps its centre line, not a negative size.
    const double inset = kAnnotationStrokeWidth / 2;
    const double width = std::max(0.0, dragRect.width() - kAnnotationStrokeWidth);
    const double height = std::max(0.0, dragRect.height() - kAnnotationStrokeWidth);
    const QPointF centre = dragRect.center();
    return {width > 0 ? dragRect.left() + inset : centre.x(), height > 0 ? dragRect.top() + inset : centre.y(),
            width, height};
}

} // namespace quillora
