/*
 * Draws one mark with the given painter, finished or still being dragged, choosing the shape by
 * its tool. Positions come from the annotation geometry functions, and the painter's state is
 * saved and restored so that one mark's pen or font doesn't reach the next.
 */
#include "capture/annotationpainter.h"

#include "capture/annotationgeometry.h"
#include "ui/typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace quillora {

void paintAnnotation(QPainter &painter, const Annotation &annotation, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, kAnnotationStrokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Puts the corners in order, so a drag up and to the left works too. The arrow uses the raw
    // points, as its direction matters.
    const QRectF dragRect = annotationDragRect(annotation.start, annotation.end);
    switch (annotation.tool) {
    case AnnotationTool::arrow: {
        painter.drawLine(QLineF(annotation.start, annotation.end));
        for (const QLineF &line : annotationArrowHead(annotation.start, annotation.end))
            painter.drawLine(line);
        break;
    }
    case AnnotationTool::circle:
        // A 100 by 50 drag gives a 98 by 48 ellipse set in by 1 point, so the 2-point stroke stays
        // inside the drag.
        painter.drawEllipse(annotationOutlineRect(dragRect));
        break;
    case AnnotationTool::rectangle:
        painter.drawRect(annotationOutlineRect(dragRect));
        break;
    case AnnotationTool::highlight: {
        QColor fill = color;
        fill.setAlphaF(0.3f);
        // fillRect uses no pen, so the drag rectangle is filled whole, without an inset.
        painter.fillRect(dragRect, fill);
        break;
    }
    case AnnotationTool::text: {
        QFont font = Typography::font(Typography::TextStyle::Callout);
        font.setBold(true);
        painter.setFont(font);
        const QString text = annotation.text.value_or(QString());
        const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
        // Centres the label on the drag's end; the start isn't used. An 80 by 20 text ending at
        // (100,50) gets its top left at (60,40).
        const QRectF box(annotation.end - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
        break;
    }
    }
    painter.restore();
}

} // namespace quillora
