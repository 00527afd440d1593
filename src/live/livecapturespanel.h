#pragma once

#include "export/exportfeedback.h"
#include "live/livemonitorservice.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillora {

// What the "Frame Captures" sheet shows and does over the live monitor's captures:
// the captures oldest first, each card's picture address and time label, showing a
// capture's file in the file manager, and deleting one at once. GUI thread only.
class LiveCapturesPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::LiveMonitorService *monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(QAbstractItemModel *captures READ captures NOTIFY monitorChanged)
    Q_PROPERTY(bool hasCaptures READ hasCaptures NOTIFY capturesChanged)

public:
    explicit LiveCapturesPanel(QObject *parent = nullptr);
    ~LiveCapturesPanel() override;

    LiveMonitorService *monitor() const { return m_monitor; }
    void setMonitor(LiveMonitorService *monitor);
    QAbstractItemModel *captures() const { return m_monitor ? m_monitor->sessionCapturesModel() : nullptr; }
    bool hasCaptures() const { return m_monitor && !m_monitor->sessionCaptures().empty(); }
    // Files are shown through `feedback`; the desktop's file manager unless a test says.
    void setFeedback(ExportFeedback *feedback) { m_feedback = feedback; }

    // The newest capture's file, in the file manager.
    Q_INVOKABLE void revealLatest() const;
    // The file, whether it is there or not; what the file manager makes of it is not reported.
    Q_INVOKABLE void reveal(const QString &imagePath) const;
    Q_INVOKABLE void deleteCapture(const QString &id);
    // The picture's address: the path as a file, never text pasted into a URL.
    Q_INVOKABLE static QUrl imageUrl(const QString &imagePath) { return QUrl::fromLocalFile(imagePath); }
    // "[m:ss]", "[h:mm:ss]" from an hour on, for a stream time.
    Q_INVOKABLE static QString timeLabel(double seconds);
    // A card whose picture could not be read shows its placeholder; this notes it.
    Q_INVOKABLE void noteUnreadableImage(const QString &id) const;

Q_SIGNALS:
    void monitorChanged();
    void capturesChanged();

private:
    QPointer<LiveMonitorService> m_monitor;
    QList<QMetaObject::Connection> m_monitorConnections;
    std::unique_ptr<ExportFeedback> m_desktop;
    ExportFeedback *m_feedback = nullptr;
};

} // namespace quillora
