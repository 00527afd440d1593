#pragma once

#include <QImage>
#include <QString>

#include <vector>

class QQuickItem;

namespace quillora::test {

// One text a window draws and how it stands out from what is behind it.
struct TextContrast {
    QString what;    // the item's object name and text
    double ratio;    // WCAG 2 contrast of its colour over the pixels behind it
    double required; // 4.5 for text; 3 for a symbol of the icon font, a graphic
};

// Every text that shows inside `area`, measured on `shot`, the picture of its window
// (at the window's device pixel ratio): visible, not faded out, not clipped away by a
// list or scroll view, and enabled (a disabled control need not stand out). Its colour,
// at its opacity, is laid over the colour most of the pixels of its text's box have.
std::vector<TextContrast> textContrasts(QQuickItem &area, const QImage &shot, const QString &symbolFontFamily);

// `shot` laid over `behind`, as a desktop without a compositor shows a see-through window.
QImage flattened(const QImage &shot, const QColor &behind);

} // namespace quillora::test
