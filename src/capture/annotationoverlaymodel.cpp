/*
 * Turns pointer input into annotations: press() notes a point, move() starts and extends a drag,
 * and release() stores it as a finished mark. preview() builds the unfinished mark from the same
 * state each time it is asked. annotationsChanged reports the stored list and dragChanged the
 * preview, and views redraw on either. Setters stay silent when the value doesn't change.
 */
#include "capture/annotationoverlaymodel.h"

#include "base/countednoun.h"
#include "capture/toolsheetstyle.h"

#include <QDir>
#include <QFileInfo>
#include <QLineF>
#include <QVariantMap>

namespace quillora {

// Annotation::colorIndex is a position in this list, so reordering it recolours existing marks.
QList<QColor> annotationColors()
{
    // The named hues over the sheets' dark palette, bright enough on light and dark slides.
    const QPalette palette = ToolSheetStyle::palette();
    using Name = SystemColors::Name;
    return {SystemColors::color(Name::Red, palette), SystemColors::color(Name::Yellow, palette),
            SystemColors::color(Name::Green, palette), SystemColors::color(Name::Blue, palette),
            QColor(Qt::white)};
}

void AnnotationOverlayModel::setImagePath(const QString &path)
{
    if (path == m_imagePath)
        return;
    m_imagePath = path;
    emit imagePathChanged();
}

QUrl AnnotationOverlayModel::localImageUrl(const QString &path)
{
    // A relative path is refused, since it would depend on the current directory.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return {};
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

void AnnotationOverlayModel::setCurrentTool(AnnotationTool tool)
{
    if (tool == m_currentTool)
        return;
    m_currentTool = tool;
    emit currentToolChanged();
    // The preview takes the tool as it is now, so a change in mid-drag must redraw it. The colour
    // and label setters do the same.
    if (isDragging())
        emit dragChanged();
}

void AnnotationOverlayModel::setCurrentColor(int index)
{
    // Only 0 to 4 get through, so each stored colorIndex fits annotationColors().
    if (index == m_currentColor || index < 0 || index >= annotationColors().size())
        return;
    m_currentColor = index;
    emit currentColorChanged();
    if (isDragging())
        emit dragChanged();
}

void AnnotationOverlayModel::setAnnotationText(const QString &text)
{
    if (text == m_annotationText)
        return;
    m_annotationText = text;
    emit annotationTextChanged();
    if (isDragging())
        emit dragChanged();
}

QVariantList AnnotationOverlayModel::tools() const
{
    QVariantList list;
    for (AnnotationTool tool : allAnnotationTools)
        list.append(QVariantMap{{QStringLiteral("tool"), QVariant::fromValue(tool)},
                                {QStringLiteral("name"), annotationToolName(tool)},
                                {QStringLiteral("symbol"), annotationToolSymbol(tool)}});
    return list;
}

QVariantList AnnotationOverlayModel::colors() const
{
    QVariantList list;
    for (const QColor &color : annotationColors())
        list.append(color);
    return list;
}

QString AnnotationOverlayModel::countText() const { return countedNoun(count(), QStringLiteral("annotation")); }

QString AnnotationOverlayModel::description() const
{
    if (m_annotations.empty())
        return {};
    QStringList phrases;
    // The label follows the phrase directly; any space between them has to come from the phrase.
    for (const Annotation &annotation : m_annotations)
        phrases.append(annotationToolPhrase(annotation.tool) + annotation.text.value_or(QString()));
    return QStringLiteral("Annotations: ") + phrases.join(QStringLiteral(", "));
}

// Drops a drag that never got its release, without storing a mark.
void AnnotationOverlayModel::press(QPointF point)
{
    m_pressPoint = point;
    if (m_dragStart) {
        m_dragStart.reset();
        m_dragEnd.reset();
        emit dragChanged();
    }
}

void AnnotationOverlayModel::move(QPointF point)
{
    if (!m_pressPoint)
        return;
    // From (0,0), a move to (3,3) is about 4.2 points and ignored, while (3,4) is exactly 5 and
    // starts the drag. Once started, coming back closer doesn't cancel it.
    if (!m_dragStart && QLineF(*m_pressPoint, point).length() < kMinimumDragDistance)
        return;
    if (!m_dragStart)
        m_dragStart = m_pressPoint;
    m_dragEnd = point;
    emit dragChanged();
}

void AnnotationOverlayModel::release(QPointF point)
{
    // Running the last point through move() lets a drag count even if no move event came between
    // press and release. A plain click stays under the distance and leaves no mark.
    move(point);
    m_pressPoint.reset();
    if (!m_dragStart)
        return;
    Annotation annotation{QUuid::createUuid(), m_currentTool, *m_dragStart, point, m_currentColor, std::nullopt};
    if (m_currentTool == AnnotationTool::text)
        annotation.text = m_annotationText;
    m_annotations.push_back(std::move(annotation));
    // Cleared before the signals, so a slot that reads preview() doesn't see the new mark a second
    // time.
    m_dragStart.reset();
    m_dragEnd.reset();
    emit annotationsChanged();
    emit dragChanged();
}

// The mark has a null id, as it is never stored; release() makes a new one with its own id.
std::optional<Annotation> AnnotationOverlayModel::preview() const
{
    if (!m_dragStart || !m_dragEnd)
        return std::nullopt;
    Annotation annotation{{}, m_currentTool, *m_dragStart, *m_dragEnd, m_currentColor, std::nullopt};
    if (m_currentTool == AnnotationTool::text)
        annotation.text = m_annotationText;
    return annotation;
}

// Takes back the newest mark only. There is no redo, and clearAll() can't be undone.
void AnnotationOverlayModel::undo()
{
    if (m_annotations.empty())
        return;
    m_annotations.pop_back();
    emit annotationsChanged();
}

void AnnotationOverlayModel::clearAll()
{
    if (m_annotations.empty())
        return;
    m_annotations.clear();
    emit annotationsChanged();
}

} // namespace quillora
