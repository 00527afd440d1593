/*
 * Keeps one session window at a time and settles whether it may close and whether the application
 * may quit. In a live session confirmSessionClose holds the window open and asks; the answer
 * starts a save or a discard on the model, whose close callback comes back through
 * closeWithoutAsking. The hidden window then leads to windowWillClose, which clears the static
 * pointer and schedules the controller's deletion. The destructor lets a waiting quit go on.
 */
#include "recording/session/sessionwindowcontroller.h"

#include "recording/mirror/windowmirror.h"
#include "recording/recorder/sessionrecorder.h"
#include "recording/recordinglogging.h"
#include "recording/session/sessionmodel.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

namespace quillora {
namespace {

// Does not own the controller, which is a child of the application object.
SessionWindowController *s_current = nullptr;

// Being local to the function, the stored quit is constructed on first use; it is empty until the
// application sets it.
std::function<void()> &applicationQuit()
{
    static std::function<void()> quit;
    return quit;
}

const QUrl sessionWindowFile(QStringLiteral("qrc:/qt/qml/Quillora/Recording/qml/SessionWindow.qml"));

// Without a window manager nothing centres a new window; its place is worked out
// from its screen's free area.
void centre(QQuickWindow &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // In a free area 1920 wide starting at x 0, a window 900 wide lands at x 510.
    window.setPosition(free.x() + (free.width() - window.width()) / 2, free.y() + (free.height() - window.height()) / 2);
}

} // namespace

SessionWindowController::SessionWindowController(std::unique_ptr<SessionModel> model, QObject *parent)
    : QObject(parent), m_model(std::move(model))
{
}

SessionWindowController::~SessionWindowController()
{
    // A controller whose window could not be made was never current and must not clear another's
    // entry.
    if (s_current == this)
        s_current = nullptr;
    // A waiting quit goes on only now, once the main loop has deleted the closed
    // window's controller: the saved session's summary has been answered by then.
    if (auto quit = std::exchange(m_quitWhenClosed, nullptr)) {
        qCInfo(lcRecording) << "The session ended; quitting goes on";
        // Queued rather than called, so the quit does not run inside a half-destroyed controller.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(quit));
    }
    if (m_window) {
        // Disconnected first, so that hiding the window during its deletion cannot call back into
        // this destructor's object.
        m_window->disconnect(this);
        delete m_window.data();
    }
}

SessionWindowController *SessionWindowController::current() { return s_current; }

SessionRecorder *SessionWindowController::recorder() const { return m_model->recorder(); }

void SessionWindowController::openSessionWindow(QQmlEngine &engine, std::function<void(SessionResult)> onFinished)
{
    // With a window open no model is made: the other overload only fronts that window, and this
    // `onFinished` is dropped.
    if (s_current)
        openSessionWindow(engine, std::unique_ptr<SessionModel>());
    else
        openSessionWindow(engine, std::make_unique<SessionModel>(std::move(onFinished)));
}

void SessionWindowController::openSessionWindow(QQmlEngine &engine, std::unique_ptr<SessionModel> model)
{
    if (s_current) {
        if (QQuickWindow *open = s_current->window()) {
            open->show();
            open->raise();
            open->requestActivate();
        }
        return;
    }
    if (!model)
        return;
    auto *controller = new SessionWindowController(std::move(model), QCoreApplication::instance());
    QQmlComponent component(&engine, sessionWindowFile);
    QObject *made = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    auto *window = qobject_cast<QQuickWindow *>(made);
    // Covers both a component that failed and a root object that is no window; deleting a null
    // `made` does nothing.
    if (!window) {
        qCWarning(lcRecording).noquote() << "The session window could not be made:" << component.errorString();
        delete made;
        delete controller;
        return;
    }
    controller->setWindow(window);
    controller->m_model->setClose([weak = QPointer(controller)] {
        if (weak)
            weak->closeWithoutAsking();
    });
    // Cleared when the window closes, ahead of the deferred deletion, so a new session window can
    // be opened in between.
    controller->setOnClose([] { s_current = nullptr; });
    s_current = controller;
    window->show();
    centre(*window);
    qCInfo(lcRecording) << "The session window opened";
}

void SessionWindowController::requestQuit(std::function<void()> quit)
{
    SessionWindowController *open = s_current;
    if (!open || open->m_model->phase() == SessionModel::Phase::setup) {
        quit();
        return;
    }
    if (QQuickWindow *window = open->window()) {
        window->raise();
        window->requestActivate();
    }
    // This quit is dropped, not kept for later; it has to be requested again after the save.
    if (open->m_model->phase() == SessionModel::Phase::saving) {
        qCInfo(lcRecording) << "Quitting refused while the session is being saved";
        return;
    }
    qCInfo(lcRecording) << "Quitting waits for the live session's closing question";
    // Stored before asking, because a function given to setAsk may answer at once and a cancelling
    // answer clears it.
    open->m_quitWhenClosed = std::move(quit);
    open->confirmSessionClose();
}

void SessionWindowController::setApplicationQuit(std::function<void()> quit) { applicationQuit() = std::move(quit); }

void SessionWindowController::requestApplicationQuit()
{
    if (const std::function<void()> quit = applicationQuit())
        quit();
}

void SessionWindowController::setWindow(QQuickWindow *window)
{
    m_window = window;
    // Hiding the window by whatever way counts as closing it, so it must not be hidden for another
    // purpose.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            windowWillClose();
    });
}

// Returns whether the window may close right now. A live session gets false even when the person
// will agree, since the answer comes later and the model then closes the window itself.
bool SessionWindowController::confirmSessionClose()
{
    if (m_closingWithoutAsking)
        return true;
    endTextEditing();
    switch (m_model->phase()) {
    case SessionModel::Phase::setup:
        qCInfo(lcRecording) << "The session window closes before a session started";
        return true;
    case SessionModel::Phase::saving:
        qCInfo(lcRecording) << "The session window stays open while the session is saved";
        return false;
    case SessionModel::Phase::live:
        break;
    }
    QPointer<SessionWindowController> self(this);
    if (!m_model->recordingFailed()) {
        ask(Question::EndSession, [self](int button) {
            if (!self)
                return;
            if (button == 0) {
                qCInfo(lcRecording) << "Closing: stop and save the session";
                // Starts the save without waiting for it. If the sound fails to save, the model
                // returns to live with its failed flag set, and the next attempt to close asks
                // SaveNotes instead.
                self->m_model->stopSession();
            } else {
                qCInfo(lcRecording) << "Closing cancelled: the session keeps recording";
                // Without this, a later close of the window would still quit the application.
                self->m_quitWhenClosed = nullptr;
            }
        });
        return false;
    }
    ask(Question::SaveNotes, [self](int button) {
        if (!self)
            return;
        if (button == 0) {
            qCInfo(lcRecording) << "Closing: save the session's notes without the recording";
            self->m_model->saveNotesOnly();
        } else if (button == 1) {
            self->m_model->discardSession();
        } else {
            qCInfo(lcRecording) << "Closing cancelled";
            self->m_quitWhenClosed = nullptr;
        }
    });
    return false;
}

void SessionWindowController::answer(int button)
{
    // The question is cleared and the callback taken out before it runs, so the callback can ask
    // again and a repeated answer finds nothing to call.
    setQuestion(Question::None);
    if (auto answered = std::exchange(m_answered, nullptr))
        answered(button);
}

void SessionWindowController::closeWithoutAsking()
{
    // Set before close(), whose closing handler asks confirmSessionClose again and must get true.
    m_closingWithoutAsking = true;
    if (m_window)
        m_window->close();
    else
        windowWillClose();
}

void SessionWindowController::windowWillClose()
{
    if (m_closed)
        return;
    m_closed = true;
    m_model->mirror()->stop();
    if (m_onClose)
        m_onClose();
    // Only a controller parented to the application deletes itself; another owner keeps its own.
    // The deletion is deferred because the model may be the caller, and finishSession still has
    // work after its close callback.
    if (parent() == QCoreApplication::instance())
        deleteLater();
}

void SessionWindowController::endTextEditing()
{
    // What the input method holds becomes the field's text, and the field lets go,
    // so a note being typed reaches the session's draft before anything is saved.
    QGuiApplication::inputMethod()->commit();
    if (m_window && m_window->activeFocusItem())
        m_window->activeFocusItem()->setFocus(false);
}

void SessionWindowController::ask(Question question, std::function<void(int)> answered)
{
    // A function given by setAsk takes over completely: `question` stays as it is and nothing is
    // stored for `answer`.
    if (m_ask) {
        m_ask(question, std::move(answered));
        return;
    }
    // Stored before the change is announced, so an answer given from within the signal finds its
    // callback.
    m_answered = std::move(answered);
    setQuestion(question);
}

void SessionWindowController::setQuestion(Question question)
{
    if (m_question == question)
        return;
    m_question = question;
    emit questionChanged();
}

} // namespace quillora
