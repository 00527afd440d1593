#include "recording/mirror/mirrorview.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>

namespace quillora {
namespace {

// The paint node: black over the whole item, with the frame fitted on top while there
// is one.
class MirrorNode : public QSGNode {
public:
    explicit MirrorNode(QQuickWindow &window) : background(window.createRectangleNode())
    {
        background->setColor(Qt::black);
        appendChildNode(background);
    }

    // Shows `surface`, uploaded once, or only black without one. A node joins the tree
    // whole: the software renderer reads an image node's texture as soon as it is added.
    void setSurface(QQuickWindow &window, const QImage &surface)
    {
        if (surface.isNull()) {
            delete frame; // with its texture
            frame = nullptr;
            return;
        }
        QSGTexture *texture = window.createTextureFromImage(surface);
        if (frame) {
            frame->setTexture(texture);
            return;
        }
        frame = window.createImageNode();
        frame->setOwnsTexture(true); // the last frame's texture goes when the next is set
        frame->setFiltering(QSGTexture::Linear);
        frame->setTexture(texture);
        appendChildNode(frame);
    }

    QSGRectangleNode *background;
    QSGImageNode *frame = nullptr;
};

QRectF fitted(QSizeF content, const QRectF &bounds)
{
    const QSizeF size = content.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

MirrorView::MirrorView(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void MirrorView::setSurface(const QImage &surface)
{
    if (surface.isNull() && m_surface.isNull())
        return;
    m_surface = surface;
    m_surfaceIsNew = true;
    emit surfaceChanged();
    update();
}

QSGNode *MirrorView::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    auto *mirror = static_cast<MirrorNode *>(node);
    if (!mirror)
        mirror = new MirrorNode(*window());
    mirror->background->setRect(boundingRect());
    if (m_surfaceIsNew) {
        m_surfaceIsNew = false;
        mirror->setSurface(*window(), m_surface);
    }
    if (mirror->frame)
        mirror->frame->setRect(fitted(mirror->frame->texture()->textureSize(), boundingRect()));
    return mirror;
}

} // namespace quillora
