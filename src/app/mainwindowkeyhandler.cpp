#include "app/mainwindowkeyhandler.h"

#include "app/mainwindowcontroller.h"

#include <QCoreApplication>

namespace quillora {
namespace {

// The process-wide flag: set once, never cleared.
MainWindowKeyHandler *s_installed = nullptr;

} // namespace

MainWindowKeyHandler::MainWindowKeyHandler(MainWindowController &window)
    : QObject(QCoreApplication::instance()), m_window(&window)
{
}

bool MainWindowKeyHandler::installOnce(MainWindowController &window)
{
    if (s_installed) {
        if (!s_installed->m_window)
            s_installed->m_window = &window;
        return false;
    }
    s_installed = new MainWindowKeyHandler(window);
    QCoreApplication::instance()->installEventFilter(s_installed);
    return true;
}

MainWindowKeyHandler *MainWindowKeyHandler::installed() { return s_installed; }

bool MainWindowKeyHandler::eventFilter(QObject *receiver, QEvent *event)
{
    return QObject::eventFilter(receiver, event);
}

} // namespace quillora
