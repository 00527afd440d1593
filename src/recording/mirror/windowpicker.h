#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace quillora {

// The window a person picked: its id on the X server and its size in pixels.
struct WindowTarget {
    std::uint32_t windowId = 0;
    QSize size;

    bool operator==(const WindowTarget &) const = default;
};

// Where a picker's answers go. Made only with its three callbacks, which a picker
// calls on the GUI thread.
class PickerObserver {
public:
    PickerObserver(std::function<void(const WindowTarget &)> onPick, std::function<void()> onCancel,
                   std::function<void(const QString &)> onError)
        : m_onPick(std::move(onPick)), m_onCancel(std::move(onCancel)), m_onError(std::move(onError))
    {
    }

    void picked(const WindowTarget &target) const { m_onPick(target); }
    void cancelled() const { m_onCancel(); }
    void failed(const QString &text) const { m_onError(text); }

private:
    std::function<void(const WindowTarget &)> m_onPick;
    std::function<void()> m_onCancel;
    std::function<void(const QString &)> m_onError;
};

// Lets a person pick one window to mirror. Shown on request; answers once per showing
// (a window, a cancel, or a failure with the sentence to show), and only while shown.
// GUI thread.
class WindowPicker {
public:
    virtual ~WindowPicker() = default;

    // Shows the picker; its answer goes to `observer`.
    virtual void present(std::shared_ptr<const PickerObserver> observer) = 0;
    // Hides it without an answer and forgets the observer.
    virtual void dismiss() = 0;
};

} // namespace quillora
