#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// Places its children left to right in rows, like words in a paragraph, each at
// its implicit size (see arrangeFlow); Qt's Flow counts the spacing differently.
// Its implicit width is one row of everything, its implicit height that of the rows
// at its current width. Children with no size at all (a Repeater) take no place.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayout(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    QList<QQuickItem *> placedChildren() const;

    qreal m_spacing = 0;
};

} // namespace quillora
