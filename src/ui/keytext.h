#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The keys a layout names with the other platform's glyphs, written as this
// keyboard's keys: Command is Ctrl, Option is Alt, Control is Meta, so "⌃⌥⌘S" reads
// "Ctrl+Alt+Meta+S", "⌘↩" "Ctrl+Enter" and "↩" "Enter". Modifiers come in Qt's own
// order (Ctrl, Alt, Shift, Meta), the order its menus write shortcuts in. A text
// without any of the glyphs ("Space", "←/→") is returned unchanged.
QString keyText(QStringView text);

// keyText for QML, as the singleton `KeyText`: KeyText.of("⌘F").
class KeyText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString of(const QString &text) const { return keyText(text); }
};

} // namespace quillora
