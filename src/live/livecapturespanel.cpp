/*
 * Connects the captures sheet to a replaceable live monitor. The monitor owns the list; the panel
 * forwards its model's changes as capturesChanged, and passes deletions to the monitor and file
 * showing to the feedback object.
 */
#include "live/livecapturespanel.h"

#include "base/timelabel.h"
#include "live/livelogging.h"

namespace quillora {

// m_desktop is declared before m_feedback, so it is already built when its pointer is taken.
LiveCapturesPanel::LiveCapturesPanel(QObject *parent)
    : QObject(parent), m_desktop(std::make_unique<DesktopFeedback>()), m_feedback(m_desktop.get())
{
}

LiveCapturesPanel::~LiveCapturesPanel() = default;

void LiveCapturesPanel::setMonitor(LiveMonitorService *monitor)
{
    if (m_monitor == monitor)
        return;
    // Without this, the previous monitor's list would go on signalling through the panel.
    for (const QMetaObject::Connection &connection : std::as_const(m_monitorConnections))
        disconnect(connection);
    m_monitorConnections.clear();
    m_monitor = monitor;
    if (monitor) {
        QAbstractItemModel *list = monitor->sessionCapturesModel();
        const auto changed = [this] { Q_EMIT capturesChanged(); };
        m_monitorConnections << connect(list, &QAbstractItemModel::rowsInserted, this, changed)
                             << connect(list, &QAbstractItemModel::rowsRemoved, this, changed)
                             << connect(list, &QAbstractItemModel::modelReset, this, changed);
    }
    Q_EMIT monitorChanged();
    Q_EMIT capturesChanged();
}

void LiveCapturesPanel::revealLatest() const
{
    // Also covers a missing monitor; back() on an empty list would be undefined.
    if (hasCaptures())
        reveal(m_monitor->sessionCaptures().back().imagePath);
}

void LiveCapturesPanel::reveal(const QString &imagePath) const
{
    m_feedback->revealFile(imagePath);
}

void LiveCapturesPanel::deleteCapture(const QString &id)
{
    if (!m_monitor)
        return;
    for (const LiveCapture &capture : m_monitor->sessionCaptures()) {
        if (capture.id == id) {
            // A copy: the service drops the listed capture as it deletes it.
            m_monitor->deleteCapture(LiveCapture(capture));
            // The loop must end here, since the deletion has changed the list it walks.
            return;
        }
    }
}

QString LiveCapturesPanel::timeLabel(double seconds)
{
    // The qualified name reaches the free function that this member hides. 65 seconds gives
    // "[1:05]".
    return u'[' + QString::fromStdString(quillora::timeLabel(seconds)) + u']';
}

void LiveCapturesPanel::noteUnreadableImage(const QString &id) const
{
    qCWarning(lcLive) << "the picture of frame capture" << id << "could not be read";
}

} // namespace quillora
