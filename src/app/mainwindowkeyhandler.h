#pragma once

#include <QObject>
#include <QPointer>

namespace quillora {

class MainWindowController;

// The main window's single-key shortcuts: one application-wide filter that sees
// every key press of every window before it is dispatched, and acts only on those
// of the main window while it is active and no popup of it has the keyboard; every
// other window keeps its keys. Installed once per process by the first main window
// that comes on screen and never removed; it acts on that window's state. Lives on
// the GUI thread until the application ends.
class MainWindowKeyHandler : public QObject {
    Q_OBJECT
public:
    // Installs the handler bound to `window` unless one is installed already; true
    // when this call installed it. A handler whose window has gone takes the next
    // window that comes on screen, so keys keep working in a reopened window.
    static bool installOnce(MainWindowController &window);
    // The installed handler, none before the first main window came on screen.
    static MainWindowKeyHandler *installed();

    MainWindowController *window() const { return m_window.data(); }

protected:
    // Acts on the key presses the main window answers and consumes them; every
    // other event passes.
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    explicit MainWindowKeyHandler(MainWindowController &window);

    QPointer<MainWindowController> m_window;
};

} // namespace quillora
