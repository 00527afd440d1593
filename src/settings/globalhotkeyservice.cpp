#include "settings/globalhotkeyservice.h"

#include <QMetaObject>

namespace quillora {

GlobalHotkeyService::GlobalHotkeyService(std::unique_ptr<HotkeyBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

GlobalHotkeyService::~GlobalHotkeyService() { m_backend->releaseAll(); }

std::uint32_t GlobalHotkeyService::registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                  std::function<void()> handler)
{
    const std::uint32_t id = m_nextId++;
    m_handlers[id] = std::move(handler);
    if (m_backend->registerHotkey(keyCode, modifiers, id))
        ++m_accepted;
    return id;
}

void GlobalHotkeyService::hotkeyPressed(std::uint32_t id)
{
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end())
        return;
    // Presses arrive from the window system's event dispatch; the handler runs after it.
    QMetaObject::invokeMethod(this, found->second, Qt::QueuedConnection);
}

} // namespace quillora
