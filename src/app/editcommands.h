#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The items of the Edit menu. Each acts on whatever has keyboard focus
// (QGuiApplication::focusObject()), the way a text field's own keys do; an object
// without the operation ignores it. While a menu is open it holds the focus
// itself, so then the command goes to what had the focus before it opened. The
// menu's QML lists the items with their keys.
class EditCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum class Command {
        Undo,
        Redo,
        Cut,
        Copy,
        Paste,
        // Removes the selection without copying it.
        Delete,
        SelectAll,
    };
    Q_ENUM(Command)

    using QObject::QObject;

    // Runs `command` on `target`; false when the target cannot do it.
    static bool perform(QObject *target, Command command);
    // Runs `command` on the focused object.
    Q_INVOKABLE bool performOnFocus(quillora::EditCommands::Command command) const;
    // A menu is about to open and take the focus: its commands go to what has it now.
    Q_INVOKABLE void noteFocusBeforeMenu();
    // The menu closed: the focus goes back where it was, so typing goes on there.
    Q_INVOKABLE void restoreFocusAfterMenu();

private:
    QPointer<QObject> m_focusBeforeMenu;
};

} // namespace quillora
