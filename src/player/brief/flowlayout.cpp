/*
 * Arranges child items in rows, leaving the placement to Qt's polish step. Changes to the spacing,
 * the width, the children or their implicit sizes only call polish(), so several changes before a
 * frame cost one updatePolish(). That pass measures the children, gets positions from arrangeFlow
 * and writes back their geometry and this item's implicit size.
 */
#include "player/brief/flowlayout.h"

#include "player/brief/flowarrangement.h"

#include <limits>

namespace quillora {

FlowLayout::FlowLayout(QQuickItem *parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        connect(value.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(value.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A child moved to another parent would otherwise keep scheduling layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void FlowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Rows depend on the width alone. The implicit height set by updatePolish() can change this
    // item's height, which must not schedule another pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

QList<QQuickItem *> FlowLayout::placedChildren() const
{
    QList<QQuickItem *> placed;
    for (QQuickItem *child : childItems()) {
        if (child->implicitWidth() > 0 || child->implicitHeight() > 0)
            placed.append(child);
    }
    return placed;
}

void FlowLayout::updatePolish()
{
    const QList<QQuickItem *> children = placedChildren();
    std::vector<QSizeF> sizes;
    sizes.reserve(size_t(children.size()));
    for (QQuickItem *child : children)
        sizes.emplace_back(child->implicitWidth(), child->implicitHeight());

    constexpr double unbounded = std::numeric_limits<double>::infinity();
    // Until a width is given, the flow is one row.
    const FlowArrangement arranged = arrangeFlow(sizes, widthValid() ? width() : unbounded, m_spacing);
    for (qsizetype i = 0; i < children.size(); ++i) {
        QQuickItem *child = children[i];
        child->setPosition(arranged.positions[size_t(i)]);
        child->setSize(sizes[size_t(i)]);
    }
    // The implicit width comes from a second, unbounded arrangement. Taken from the wrapped rows,
    // it could shrink with the current width and keep a parent that follows it from widening
    // again.
    setImplicitSize(arrangeFlow(sizes, unbounded, m_spacing).size.width(), arranged.size.height());
}

} // namespace quillora
