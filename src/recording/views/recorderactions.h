#pragma once

#include "export/exportfeedback.h"
#include "recording/recorder/sessionrecorder.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillora {

// The compact recorder's buttons: each starts the recorder's operation in a task on
// the GUI thread; a stop that saved a file says so with `recorded` and names it in
// `savedPath` until the next recording starts, and "Show in Folder" shows it in the
// file manager.
class RecorderActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::SessionRecorder *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    // The recording the last stop saved; empty before one, and from the next start.
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY savedPathChanged)

public:
    explicit RecorderActions(QObject *parent = nullptr);
    ~RecorderActions() override;

    SessionRecorder *recorder() const { return m_recorder; }
    void setRecorder(SessionRecorder *recorder);
    QString savedPath() const { return m_savedPath; }
    // Files are shown through `feedback`; the desktop's file manager unless a test says.
    void setFeedback(ExportFeedback *feedback) { m_feedback = feedback; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void showSaved() const;

signals:
    void recorderChanged();
    void savedPathChanged();
    // The recording was saved as `path` in the recordings folder.
    void recorded(const QString &path);

private:
    QCoro::Task<> runStart();
    QCoro::Task<> runStop();
    void setSavedPath(const QString &path);

    QPointer<SessionRecorder> m_recorder;
    QString m_savedPath;
    std::unique_ptr<ExportFeedback> m_desktop;
    ExportFeedback *m_feedback = nullptr;
};

} // namespace quillora
