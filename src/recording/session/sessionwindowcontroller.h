#pragma once

#include "recording/session/sessionresult.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQmlEngine;

namespace quillora {

class SessionModel;
class SessionRecorder;

// The one meeting-session window: its session, and whether it may close. It closes
// freely before a session starts, never while one is being saved, and while one is
// live only once the person has answered a question: stop and save, or — when the
// sound could not be saved — save the notes alone or discard the session. GUI
// thread; `current` keeps it, and through it the session, while the window is open.
class SessionWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("openSessionWindow makes the session window's controller.")
    Q_PROPERTY(quillora::SessionModel *model READ model CONSTANT)
    Q_PROPERTY(quillora::SessionRecorder *recorder READ recorder CONSTANT)
    // The closing question the window shows; none while no question is open.
    Q_PROPERTY(quillora::SessionWindowController::Question question READ question NOTIFY questionChanged)

public:
    enum class Question {
        None,
        EndSession, // "Stop & Save" (0), "Keep Recording" (1)
        SaveNotes,  // "Save Notes & Screenshots" (0), "Discard" (1), "Cancel" (2)
    };
    Q_ENUM(Question)

    // Asks a question and later answers with the button's index. By default the
    // window's own dialog answers, through `question` and `answer`.
    using Ask = std::function<void(Question, std::function<void(int button)>)>;

    explicit SessionWindowController(std::unique_ptr<SessionModel> model, QObject *parent = nullptr);
    ~SessionWindowController() override;

    // The controller of the open session window; none without one.
    static SessionWindowController *current();
    // Fronts the open window (its session keeps its own callback), or opens a new
    // one with a new session that hands its result to `onFinished`.
    static void openSessionWindow(QQmlEngine &engine, std::function<void(SessionResult)> onFinished);
    // The same with a session of the caller's (tests give one on their own parts);
    // unused when a window is open.
    static void openSessionWindow(QQmlEngine &engine, std::unique_ptr<SessionModel> model);
    // The application is asked to quit: at once without a live session, else after
    // the closing question, once the session is saved or discarded; "Keep
    // Recording" or "Cancel" keeps the application running.
    static void requestQuit(std::function<void()> quit);
    // What Ctrl+Q in the session window asks for: the application's own quit, which
    // asks as it does from the main window. The application sets it; until then the
    // shortcut does nothing.
    static void setApplicationQuit(std::function<void()> quit);

    SessionModel *model() const { return m_model.get(); }
    SessionRecorder *recorder() const;
    Question question() const { return m_question; }
    QQuickWindow *window() const { return m_window; }
    // The window this controller decides for; it is the controller's.
    void setWindow(QQuickWindow *window);
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    void setAsk(Ask ask) { m_ask = std::move(ask); }

    // The window asks whether it may close (its closing handler).
    Q_INVOKABLE bool confirmSessionClose();
    // Ctrl+Q in the window.
    Q_INVOKABLE void requestApplicationQuit();
    // The open question's answer, from the window's dialog.
    Q_INVOKABLE void answer(int button);
    // Closes the window without a question: the session was saved or discarded.
    void closeWithoutAsking();
    // The window has closed.
    void windowWillClose();

signals:
    void questionChanged();

private:
    void endTextEditing();
    void ask(Question question, std::function<void(int)> answered);
    void setQuestion(Question question);

    std::unique_ptr<SessionModel> m_model;
    QPointer<QQuickWindow> m_window;
    std::function<void()> m_onClose;
    Ask m_ask;
    Question m_question = Question::None;
    std::function<void(int)> m_answered;
    bool m_closingWithoutAsking = false;
    bool m_closed = false;
    // A quit that waits for the session to be saved or discarded.
    std::function<void()> m_quitWhenClosed;
};

} // namespace quillora
