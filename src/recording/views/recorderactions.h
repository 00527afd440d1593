#pragma once

#include "recording/recorder/sessionrecorder.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The compact recorder's two buttons: each starts the recorder's operation in a task
// on the GUI thread; a stop that saved a file says so with `recorded`.
class RecorderActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::SessionRecorder *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)

public:
    using QObject::QObject;

    SessionRecorder *recorder() const { return m_recorder; }
    void setRecorder(SessionRecorder *recorder);

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

signals:
    void recorderChanged();
    // The recording was saved as `path` in the recordings folder.
    void recorded(const QString &path);

private:
    QCoro::Task<> runStart();
    QCoro::Task<> runStop();

    QPointer<SessionRecorder> m_recorder;
};

} // namespace quillora
