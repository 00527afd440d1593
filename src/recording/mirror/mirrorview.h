#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// Shows a mirror's `surface`: the frame scaled to fit inside the item keeping its
// shape, on black; no surface shows black. Each new frame is uploaded as a texture
// once, straight from its image. GUI and render threads, as every item.
class MirrorView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage surface READ surface WRITE setSurface NOTIFY surfaceChanged)

public:
    explicit MirrorView(QQuickItem *parent = nullptr);

    QImage surface() const { return m_surface; }
    void setSurface(const QImage &surface);

signals:
    void surfaceChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

private:
    QImage m_surface;
    bool m_surfaceIsNew = false; // not yet uploaded
};

} // namespace quillora
