#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace quillora {

// The window system's side of global hot keys: asks for a key combination that
// works while another application is in front, and reports its presses to the
// service by id.
class HotkeyBackend {
public:
    virtual ~HotkeyBackend() = default;

    // True when the window system accepted the combination under `id`.
    virtual bool registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) = 0;
    // Releases every combination it accepted.
    virtual void releaseAll() = 0;
};

// Refuses every combination: global hot keys are not wired to the window system yet.
class RefusingHotkeyBackend : public HotkeyBackend {
public:
    bool registerHotkey(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void releaseAll() override {}
};

// The application's global hot keys: keeps each registered handler under the next
// id (from 1) whatever the window system answers, and runs it on the GUI thread's
// event loop when its key is pressed. Registrations are released only when the
// service goes, at the end of the process.
class GlobalHotkeyService : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotkeyService(std::unique_ptr<HotkeyBackend> backend, QObject *parent = nullptr);
    ~GlobalHotkeyService() override;

    // Returns the handler's id; a refusal by the window system is not reported.
    std::uint32_t registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::function<void()> handler);
    // The backend's report of a press; an unknown id does nothing.
    void hotkeyPressed(std::uint32_t id);

    int acceptedCount() const { return m_accepted; }

private:
    std::unique_ptr<HotkeyBackend> m_backend;
    std::map<std::uint32_t, std::function<void()>> m_handlers;
    std::uint32_t m_nextId = 1;
    int m_accepted = 0;
};

} // namespace quillora
