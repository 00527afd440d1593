/*
 * Moves two caller-supplied handlers into the service under one shared modifier mask. With hot
 * keys off it returns first, and neither handler reaches the service.
 */
#include "app/globalhotkeys.h"

#include "settings/globalhotkeyservice.h"

namespace quillora {

void registerGlobalHotkeys(GlobalHotkeyService &service, std::function<void()> activate,
                           std::function<void()> capture)
{
    if (!globalHotkeysEnabled())
        return;
    service.registerHotkey(kActivateHotkeyKeyCode, kGlobalHotkeyModifiers, std::move(activate));
    service.registerHotkey(kCaptureHotkeyKeyCode, kGlobalHotkeyModifiers, std::move(capture));
}

} // namespace quillora
