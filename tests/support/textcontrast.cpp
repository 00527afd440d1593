/*
 * Measures how well the texts of a Qt Quick scene stand out, using both the item tree and a
 * picture of the window. textContrasts walks the tree from one item down; for each shown text it
 * takes the colour from the item's properties and the ground from the picture's pixels. The two
 * are blended and compared, and each result carries the ratio it needs. Items are read through
 * property names, so the picture must show the same state the items are in when they are measured.
 */
#include "support/textcontrast.h"

#include "ui/contrast.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>

#include <optional>

namespace quillora::test {
namespace {

bool isTextItem(const QQuickItem &item)
{
    // Compares by class name, as these classes are private to Qt Quick; types derived from them
    // count too.
    return item.inherits("QQuickText") || item.inherits("QQuickTextInput") || item.inherits("QQuickTextEdit");
}

// The part of `item`'s text box that shows in the window, after every clipping ancestor.
std::optional<QRectF> shownTextBox(const QQuickItem &item)
{
    // Text can be larger than its item, so the box is held to the item's size.
    const qreal contentWidth = std::min(item.property("contentWidth").toReal(), item.width());
    const qreal contentHeight = std::min(item.property("contentHeight").toReal(), item.height());
    const int horizontal = item.property("horizontalAlignment").toInt();
    const int vertical = item.property("verticalAlignment").toInt();
    // For an item 200 wide with text 80 wide, x is 120 when aligned right, 60 when centred and 0
    // otherwise.
    const qreal x = horizontal & Qt::AlignRight ? item.width() - contentWidth
                  : horizontal & Qt::AlignHCenter ? (item.width() - contentWidth) / 2 : 0;
    const qreal y = vertical & Qt::AlignBottom ? item.height() - contentHeight
                  : vertical & Qt::AlignVCenter ? (item.height() - contentHeight) / 2 : 0;
    QRectF box = item.mapRectToScene(QRectF(x, y, contentWidth, contentHeight));
    // Everything is in scene coordinates, so each clipping ancestor can only shrink the box
    // further.
    for (const QQuickItem *ancestor = item.parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->clip())
            box &= ancestor->mapRectToScene(QRectF(0, 0, ancestor->width(), ancestor->height()));
    }
    if (item.window())
        box &= QRectF(0, 0, item.window()->width(), item.window()->height());
    // A sliver under two units either way has too few pixels to judge, and counts as not shown.
    if (box.width() < 2 || box.height() < 2)
        return std::nullopt;
    return box;
}

// Opacity multiplies down the tree: an item at 0.5 inside a parent at 0.5 shows at 0.25.
qreal effectiveOpacity(const QQuickItem &item)
{
    qreal opacity = 1;
    for (const QQuickItem *on = &item; on; on = on->parentItem())
        opacity *= on->opacity();
    return opacity;
}

// The colour most pixels of `box` have: the text covers far fewer than its ground.
QColor mostCommonColour(const QImage &shot, const QRectF &box, qreal scale)
{
    QHash<QRgb, int> counts;
    // From item units to picture pixels: at scale 2 a box at (10, 10) sized 50 by 20 becomes (20,
    // 20) sized 100 by 40. Cutting it to the picture keeps every pixel read in range.
    const QRect pixels = QRectF(box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale)
                             .toAlignedRect() & shot.rect();
    // Alpha is forced to opaque, so pixels that differ only in alpha count as one colour.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000];
    // Black is the answer when the box has no pixels in the picture.
    QRgb common = 0xff000000;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return QColor::fromRgb(common);
}

void collect(const QQuickItem &item, const QImage &shot, qreal scale, const QString &symbolFontFamily,
             std::vector<TextContrast> &found)
{
    // Returning here leaves out the children as well.
    if (!item.isVisible() || !item.isEnabled() || item.opacity() == 0)
        return;
    if (isTextItem(item) && !item.property("text").toString().trimmed().isEmpty()) {
        if (const std::optional<QRectF> box = shownTextBox(item)) {
            QColor colour = item.property("color").value<QColor>();
            // The text's own alpha and its ancestors' fading act together, so both go into the
            // colour before it is blended.
            colour.setAlphaF(float(colour.alphaF() * effectiveOpacity(item)));
            const QColor behind = mostCommonColour(shot, *box, scale);
            const bool symbol = item.property("font").value<QFont>().family() == symbolFontFamily;
            const QString text = item.property("text").toString().left(40);
            found.push_back({item.objectName() + QStringLiteral(" “") + text + QStringLiteral("”"),
                             contrastRatio(paintedOver(colour, behind), behind), symbol ? 3.0 : 4.5});
        }
    }
    for (const QQuickItem *child : item.childItems())
        collect(*child, shot, scale, symbolFontFamily, found);
}

} // namespace

std::vector<TextContrast> textContrasts(QQuickItem &area, const QImage &shot, const QString &symbolFontFamily)
{
    std::vector<TextContrast> found;
    // Taken from the widths, not the picture's own pixel ratio: 2560 pixels for a window 1280 wide
    // give 2.
    const qreal scale = area.window() ? qreal(shot.width()) / area.window()->width() : 1.0;
    collect(area, shot, scale, symbolFontFamily, found);
    return found;
}

QImage flattened(const QImage &shot, const QColor &behind)
{
    QImage flat(shot.size(), QImage::Format_RGB32);
    // Set before painting, so that a picture with a ratio of 2 covers the whole copy and not a
    // quarter of it.
    flat.setDevicePixelRatio(shot.devicePixelRatio());
    flat.fill(behind);
    QPainter painter(&flat);
    painter.drawImage(QPoint(0, 0), shot);
    return flat;
}

} // namespace quillora::test
