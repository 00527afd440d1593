#include "settingswindow/keyboardshortcutsmodel.h"

#include "settings/globalhotkeyssetting.h"
#include "ui/keytext.h"

namespace quillora {

KeyboardShortcutsModel::KeyboardShortcutsModel(QObject *parent) : QObject(parent), m_enabled(globalHotkeysEnabled()) {}

void KeyboardShortcutsModel::setEnabled(bool enabled)
{
    saveGlobalHotkeysEnabled(enabled);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

QString KeyboardShortcutsModel::keysLine()
{
    return keyText(u"⌃⌥⌘N") + QStringLiteral(" — bring Quillora to the front   ·   ") + keyText(u"⌃⌥⌘S")
        + QStringLiteral(" — capture the current frame");
}

} // namespace quillora
