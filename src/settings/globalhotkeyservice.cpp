/*
 * Joins handlers to key presses by id: registration files the handler under a fresh id before
 * asking the backend, and a reported press looks that id up and queues its handler.
 */
#include "settings/globalhotkeyservice.h"

#include <QMetaObject>

namespace quillora {

GlobalHotkeyService::GlobalHotkeyService(std::unique_ptr<HotkeyBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{
    m_backend->setPressReceiver([this](std::uint32_t id) { hotkeyPressed(id); });
}

GlobalHotkeyService::~GlobalHotkeyService()
{
    // The receiver set in the constructor captures this, so it is cleared here, before the members
    // it uses are destroyed.
    m_backend->releaseAll();
    m_backend->setPressReceiver({});
}

std::uint32_t GlobalHotkeyService::registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                  std::function<void()> handler)
{
    const std::uint32_t id = m_nextId++;
    m_handlers[id] = std::move(handler);
    const std::pair combination{keyCode, modifiers};
    // A refused combination is not remembered, so registering it again asks the backend anew.
    if (!m_accepted.contains(combination) && m_backend->registerHotkey(keyCode, modifiers, id))
        m_accepted.insert(combination);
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
