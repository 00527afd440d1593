#include "app/mainwindowkeyhandler.h"

#include "app/mainwindowcontroller.h"
#include "app/mainwindowkeydecision.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

namespace quillora {
namespace {

// The process-wide flag: set once, never cleared.
MainWindowKeyHandler *s_installed = nullptr;

// A text field or editor has the focus: it answers the input method.
bool editsText(QObject *focus)
{
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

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
    // A key press reaches its window first and then each item on the way to the
    // focus; deciding once, at the window, acts once per press.
    if (event->type() != QEvent::KeyPress || !receiver->isWindowType() || !m_window)
        return QObject::eventFilter(receiver, event);
    PlayerViewModel *model = m_window->viewModel();
    if (!model)
        return false;

    const auto *key = static_cast<QKeyEvent *>(event);
    const KeyPress press{key->nativeScanCode(), key->key(), key->modifiers(), key->nativeModifiers()};
    const KeyContext context{model->currentVideo().has_value(), m_window->noteFieldFocused(),
                             editsText(static_cast<QWindow *>(receiver)->focusObject()), model->currentTime(),
                             model->duration()};
    const KeyAction action = decideKeyAction(press, context);
    using Kind = KeyAction::Kind;
    switch (action.kind) {
    case Kind::Pass:
        return false;
    case Kind::CaptureFrame:
        model->captureFrame();
        break;
    case Kind::SaveNote:
        m_window->saveNote();
        break;
    case Kind::ToggleCaptions:
        model->setShowCaptions(!model->showCaptions());
        break;
    case Kind::ToggleTheaterMode:
        m_window->toggleTheaterMode();
        break;
    case Kind::ToggleMute:
        model->toggleMute();
        break;
    case Kind::TogglePlayPause:
        model->togglePlayPause();
        break;
    case Kind::Seek:
        model->seek(action.seekTo);
        break;
    }
    return true;
}

} // namespace quillora
