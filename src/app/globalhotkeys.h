#pragma once

#include "settings/globalhotkeyssetting.h"

#include <cstdint>
#include <functional>

namespace quillora {

class GlobalHotkeyService;

// The application's two global hot keys, by key position and modifier mask:
// Ctrl+Alt+Meta+N brings Quillora to the front, Ctrl+Alt+Meta+S captures a frame.
inline constexpr std::uint32_t kActivateHotkeyKeyCode = 45;   // N
inline constexpr std::uint32_t kCaptureHotkeyKeyCode = 1;     // S
inline constexpr std::uint32_t kGlobalHotkeyModifiers = 0x1900; // Command + Option + Control

// Registers the activation key, then the capture key, unless globalHotkeysEnabled()
// says they are turned off. Called each time the main view comes on screen; a combination the service holds
// already is refused, so a later call adds no second handler to a press.
void registerGlobalHotkeys(GlobalHotkeyService &service, std::function<void()> activate,
                           std::function<void()> capture);

} // namespace quillora
