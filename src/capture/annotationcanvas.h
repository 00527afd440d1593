#pragma once

#include "capture/annotationoverlaymodel.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The drawing layer of the annotation sheet: paints the model's marks in order and
// then the drag in progress, and hands the pointer, in its own points, to the model.
class AnnotationCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::AnnotationOverlayModel *model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit AnnotationCanvas(QQuickItem *parent = nullptr);

    AnnotationOverlayModel *model() const { return m_model; }
    void setModel(AnnotationOverlayModel *model);

    void paint(QPainter *painter) override;

signals:
    void modelChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<AnnotationOverlayModel> m_model;
};

} // namespace quillora
