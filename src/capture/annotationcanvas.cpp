/*
 * Joins a QML item to an AnnotationOverlayModel: pointer events go into the model, its change
 * signals schedule a repaint, and paint() reads the marks back. The canvas holds no drawing state
 * of its own, so without a model it paints nothing.
 */
#include "capture/annotationcanvas.h"

#include "capture/annotationoverlaymodel.h"
#include "capture/annotationpainter.h"

#include <QPainter>

namespace quillora {

AnnotationCanvas::AnnotationCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void AnnotationCanvas::setModel(AnnotationOverlayModel *model)
{
    if (model == m_model)
        return;
    // Without this the old model's changes would go on repainting this canvas, and setting it
    // again later would connect it twice.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &AnnotationOverlayModel::annotationsChanged, this, [this] { update(); });
        connect(m_model, &AnnotationOverlayModel::dragChanged, this, [this] { update(); });
    }
    emit modelChanged();
    update();
}

void AnnotationCanvas::paint(QPainter *painter)
{
    if (!m_model)
        return;
    const QList<QColor> colors = annotationColors();
    // value() gives an invalid colour for an index outside the list, where operator[] would be out
    // of bounds.
    for (const Annotation &annotation : m_model->annotations())
        paintAnnotation(*painter, annotation, colors.value(annotation.colorIndex));
    if (const auto preview = m_model->preview())
        paintAnnotation(*painter, *preview, colors.value(preview->colorIndex));
}

void AnnotationCanvas::mousePressEvent(QMouseEvent *event)
{
    if (m_model)
        m_model->press(event->position());
    // Accepting the press keeps this item the mouse grabber, so the moves and the release arrive
    // here too.
    event->accept();
}

void AnnotationCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_model)
        m_model->move(event->position());
}

void AnnotationCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_model)
        m_model->release(event->position());
}

} // namespace quillora
