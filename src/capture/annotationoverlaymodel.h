#pragma once

#include "capture/annotation.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quillora {

// The five mark colours, red first.
QList<QColor> annotationColors();

// The state and rules of the frame annotation sheet: the finished marks, the tool,
// colour and label for the next one, and the drag in progress. The sheet holds
// one while it is open; only the description leaves it.
class AnnotationOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath NOTIFY imagePathChanged)
    Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY imagePathChanged)
    Q_PROPERTY(quillora::AnnotationTools::AnnotationTool currentTool READ currentTool WRITE setCurrentTool NOTIFY
                   currentToolChanged)
    Q_PROPERTY(bool showsLabelField READ showsLabelField NOTIFY currentToolChanged)
    Q_PROPERTY(int currentColor READ currentColor WRITE setCurrentColor NOTIFY currentColorChanged)
    Q_PROPERTY(QString annotationText READ annotationText WRITE setAnnotationText NOTIFY annotationTextChanged)
    Q_PROPERTY(QVariantList tools READ tools CONSTANT)
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY annotationsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY annotationsChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY dragChanged)

public:
    static constexpr double kMinimumDragDistance = 5;

    using QObject::QObject;

    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString &path);
    // The image as a local file only: a stored path is never fetched or resolved as
    // some other kind of address. Empty for anything but an absolute path.
    QUrl imageUrl() const { return localImageUrl(m_imagePath); }
    static QUrl localImageUrl(const QString &path);

    AnnotationTool currentTool() const { return m_currentTool; }
    void setCurrentTool(AnnotationTool tool);
    // The label field is shown for the text tool only; its text stays while hidden.
    bool showsLabelField() const { return m_currentTool == AnnotationTool::text; }
    int currentColor() const { return m_currentColor; }
    void setCurrentColor(int index);
    QString annotationText() const { return m_annotationText; }
    void setAnnotationText(const QString &text);

    // The toolbar: each tool as {tool, name, symbol}, in order.
    QVariantList tools() const;
    QVariantList colors() const;

    const std::vector<Annotation> &annotations() const { return m_annotations; }
    int count() const { return int(m_annotations.size()); }
    QString countText() const;
    Q_INVOKABLE QString description() const;

    // The pointer, in the drawing layer's points. A drag begins once the pointer is
    // 5 points from where it was pressed, and then runs from the press point.
    Q_INVOKABLE void press(QPointF point);
    Q_INVOKABLE void move(QPointF point);
    Q_INVOKABLE void release(QPointF point);

    bool isDragging() const { return m_dragStart.has_value(); }
    std::optional<QPointF> dragStart() const { return m_dragStart; }
    std::optional<QPointF> dragEnd() const { return m_dragEnd; }
    // The drag in progress, as the mark it would make now; the text tool shows the field's text.
    std::optional<Annotation> preview() const;

    Q_INVOKABLE void undo();
    Q_INVOKABLE void clearAll();

signals:
    void imagePathChanged();
    void currentToolChanged();
    void currentColorChanged();
    void annotationTextChanged();
    void annotationsChanged();
    void dragChanged();

private:
    QString m_imagePath;
    AnnotationTool m_currentTool = AnnotationTool::arrow;
    int m_currentColor = 0;
    QString m_annotationText;
    std::vector<Annotation> m_annotations;
    std::optional<QPointF> m_pressPoint;
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_dragEnd;
};

} // namespace quillora
