#include "app/globalhotkeys.h"

#include "settings/globalhotkeyservice.h"

#include <QSettings>
#include <QVariant>

namespace quillora {

bool globalHotkeysEnabled()
{
    const QVariant stored = QSettings().value(QStringLiteral("globalHotkeysEnabled"));
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString)
        return stored.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    return true;
}

void registerGlobalHotkeys(GlobalHotkeyService &service, std::function<void()> activate,
                           std::function<void()> capture)
{
    if (!globalHotkeysEnabled())
        return;
    service.registerHotkey(kActivateHotkeyKeyCode, kGlobalHotkeyModifiers, std::move(activate));
    service.registerHotkey(kCaptureHotkeyKeyCode, kGlobalHotkeyModifiers, std::move(capture));
}

} // namespace quillora
