/*
 * Runs edit commands by method name through Qt's meta-object system, so no text item's type has to
 * be known. noteFocusBeforeMenu has to run while the focus is still outside the menu;
 * performOnFocus falls back on that remembered object whenever the focus lies in a popup, and
 * restoreFocusAfterMenu hands the focus back and forgets it.
 */
#include "app/editcommands.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickItem>
#include <QVariant>

namespace quillora {
namespace {

// The invokable each text item of Qt Quick (TextInput, TextEdit and the controls
// built on them) offers for the command.
const char *methodFor(EditCommands::Command command)
{
    switch (command) {
    case EditCommands::Command::Undo:
        return "undo";
    case EditCommands::Command::Redo:
        return "redo";
    case EditCommands::Command::Cut:
        return "cut";
    case EditCommands::Command::Copy:
        return "copy";
    case EditCommands::Command::Paste:
        return "paste";
    case EditCommands::Command::SelectAll:
        return "selectAll";
    case EditCommands::Command::Delete:
        return nullptr;
    }
    return nullptr;
}

bool removeSelection(QObject *target)
{
    const QVariant start = target->property("selectionStart");
    const QVariant end = target->property("selectionEnd");
    if (!start.isValid() || !end.isValid() || target->property("readOnly").toBool())
        return false;
    // An empty selection counts as handled: with the cursor at 3, both ends are 3 and nothing is
    // removed.
    if (start.toInt() == end.toInt())
        return true;
    return QMetaObject::invokeMethod(target, "remove", Q_ARG(int, start.toInt()), Q_ARG(int, end.toInt()));
}

// Whether `object` is a menu, dialog or other popup, or lies inside one.
bool isInPopup(QObject *object)
{
    // The walk follows visual parents, and a null or non-item object ends it at once with false.
    for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

} // namespace

void EditCommands::restoreFocusAfterMenu()
{
    if (auto *item = qobject_cast<QQuickItem *>(m_focusBeforeMenu.data()))
        item->forceActiveFocus(Qt::PopupFocusReason);
    m_focusBeforeMenu.clear();
}

void EditCommands::noteFocusBeforeMenu()
{
    QObject *focus = QGuiApplication::focusObject();
    // When a second menu opens from the first, the focus is already in a popup; skipping it keeps
    // the text field remembered.
    if (!isInPopup(focus))
        m_focusBeforeMenu = focus;
}

bool EditCommands::perform(QObject *target, Command command)
{
    if (!target)
        return false;
    if (command == Command::Delete)
        return removeSelection(target);
    const char *method = methodFor(command);
    const QMetaObject *meta = target->metaObject();
    // Asking first avoids the warning invokeMethod logs for a missing method.
    if (meta->indexOfMethod(QByteArray(method) + "()") < 0)
        return false;
    return QMetaObject::invokeMethod(target, method);
}

bool EditCommands::performOnFocus(Command command) const
{
    QObject *focus = QGuiApplication::focusObject();
    return perform(isInPopup(focus) ? m_focusBeforeMenu.data() : focus, command);
}

} // namespace quillora
