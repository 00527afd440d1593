#pragma once

#include "recording/session/sessionmodel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// Everything the session live page decides, over its session's model, the model's
// mirror and the shared recorder: which controls act, the dot, the clock, the stop
// button, and when the note being typed began. GUI thread; the page makes it.
class SessionLivePresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::SessionModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool captureEnabled READ captureEnabled NOTIFY pageChanged)
    Q_PROPERTY(bool live READ live NOTIFY pageChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY pageChanged)
    Q_PROPERTY(bool hasSurface READ hasSurface NOTIFY pageChanged)
    // The mirrored window has gone: what the picture's place says, and its button.
    Q_PROPERTY(QString pictureLine READ pictureLine NOTIFY pageChanged)
    Q_PROPERTY(QString windowButtonTitle READ windowButtonTitle NOTIFY pageChanged)
    Q_PROPERTY(double dotOpacity READ dotOpacity NOTIFY pageChanged)
    Q_PROPERTY(QString clockText READ clockText NOTIFY clockTextChanged)
    Q_PROPERTY(QString stopTitle READ stopTitle NOTIFY pageChanged)
    Q_PROPERTY(QString stopSymbol READ stopSymbol NOTIFY pageChanged)
    Q_PROPERTY(QString captureToolTip READ captureToolTip CONSTANT)
    Q_PROPERTY(QString markToolTip READ markToolTip CONSTANT)

public:
    explicit SessionLivePresenter(QObject *parent = nullptr);
    ~SessionLivePresenter() override;

    SessionModel *model() const { return m_model; }
    void setModel(SessionModel *model);

    // "Capture" and Ctrl+Shift+S: a mirrored frame shown while live.
    bool captureEnabled() const;
    // "Mark", Ctrl+Shift+M and the note field act only while live.
    bool live() const;
    bool saving() const;
    bool hasSurface() const;
    // "Recording audio", or that the meeting window closed.
    QString pictureLine() const;
    // "Show the Meeting Window…", or "Choose Window…" once the window closed.
    QString windowButtonTitle() const;
    double dotOpacity() const;
    QString clockText() const;
    QString stopTitle() const;
    QString stopSymbol() const;
    QString captureToolTip() const;
    QString markToolTip() const;

    // The note field's text as the person typed it; times the note from its first character.
    Q_INVOKABLE void editDraft(const QString &text);
    Q_INVOKABLE void commitDraft();
    // Inert while their buttons are disabled, so their shortcuts are too.
    Q_INVOKABLE void capture();
    Q_INVOKABLE void mark();
    // "Stop" or "Save Notes", in a task; the page has ended text editing first.
    Q_INVOKABLE void stop();
    // "Save notes & screenshots without the recording", in a task.
    Q_INVOKABLE void saveNotesOnly();

signals:
    void modelChanged();
    void pageChanged();
    void clockTextChanged();

private:
    bool windowClosed() const;
    QCoro::Task<> runStop();
    QCoro::Task<> runSaveNotesOnly();

    QPointer<SessionModel> m_model;
};

} // namespace quillora
