#include "app/mainwindowkeyhandler.h"

#include "app/mainwindowcontroller.h"
#include "app/mainwindowkeydecision.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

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

bool isPopupItem(const QQuickItem *item) { return item->inherits("QQuickPopupItem"); }

// A menu, popup or dialog of the window has the keyboard: the focus sits inside one,
// or a modal one is open over the window.
bool popupHoldsKeys(QQuickWindow &window)
{
    for (auto *item = qobject_cast<QQuickItem *>(window.focusObject()); item; item = item->parentItem()) {
        if (isPopupItem(item))
            return true;
    }
    // Open popups sit in the window's overlay; each popup item's owner is its popup.
    const QQuickItem *root = window.contentItem()->parentItem();
    for (const QQuickItem *layer : root ? root->childItems() : QList<QQuickItem *>()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (const QQuickItem *item : layer->childItems()) {
            if (isPopupItem(item) && item->isVisible() && item->parent() && item->parent()->property("modal").toBool())
                return true;
        }
    }
    return false;
}

// The main window is the active window and none of its popups has the keyboard;
// every other window, file dialogs and the settings window among them, keeps its keys.
bool mainWindowTakesKeys(QObject *receiver, QWindow *mainWindow)
{
    if (!mainWindow || receiver != mainWindow || QGuiApplication::focusWindow() != mainWindow)
        return false;
    auto *quickWindow = qobject_cast<QQuickWindow *>(mainWindow);
    return !quickWindow || !popupHoldsKeys(*quickWindow);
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
    if (!mainWindowTakesKeys(receiver, m_window->window()))
        return false;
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
    case Kind::ExportMarkdown:
        m_window->exportMenu()->exportMarkdownNotes();
        break;
    }
    return true;
}

} // namespace quillora
