#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace quillora {

// The window system's side of global hot keys: asks for a key combination that
// works while another application is in front, and reports its presses by id to the
// receiver the service sets. Key codes are the physical key positions of the ANSI
// layout (45 is N, 1 is S); modifiers are the masks Command 0x100, Shift 0x200,
// Option 0x800 and Control 0x1000.
class HotkeyBackend {
public:
    using PressReceiver = std::function<void(std::uint32_t id)>;

    virtual ~HotkeyBackend() = default;

    // True when the window system accepted the combination under `id`.
    virtual bool registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) = 0;
    // Releases every combination it accepted.
    virtual void releaseAll() = 0;

    void setPressReceiver(PressReceiver receiver) { m_receiver = std::move(receiver); }

protected:
    void reportPress(std::uint32_t id) const
    {
        if (m_receiver)
            m_receiver(id);
    }

private:
    PressReceiver m_receiver;
};

// Refuses every combination: the window system offers no global keys (Wayland, the
// offscreen platform, a process without a display).
class RefusingHotkeyBackend : public HotkeyBackend {
public:
    bool registerHotkey(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void releaseAll() override {}
};

// The application's global hot keys: keeps each registered handler under the next
// id (from 1, never reused) whatever the window system answers, and runs it on the
// GUI thread's event loop when its key is pressed. A combination it holds already is
// refused, as a window system refuses a second grab, so registering the same keys
// again never makes one press run two handlers. Registrations are released only
// when the service goes, at the end of the process.
class GlobalHotkeyService : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotkeyService(std::unique_ptr<HotkeyBackend> backend, QObject *parent = nullptr);
    ~GlobalHotkeyService() override;

    // Returns the handler's id; a refusal is not reported.
    std::uint32_t registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::function<void()> handler);
    // The backend's report of a press; an unknown id does nothing.
    void hotkeyPressed(std::uint32_t id);

    int acceptedCount() const { return int(m_accepted.size()); }

private:
    std::unique_ptr<HotkeyBackend> m_backend;
    std::map<std::uint32_t, std::function<void()>> m_handlers;
    std::uint32_t m_nextId = 1;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_accepted; // key code, modifiers
};

} // namespace quillora
