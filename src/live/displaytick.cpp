#include "live/displaytick.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillora {

DisplayTick &DisplayTick::shared()
{
    // Owned by the application, so its timer goes before the event loop it runs on.
    static QPointer<DisplayTick> tick;
    if (!tick)
        tick = new DisplayTick(QCoreApplication::instance());
    return *tick;
}

DisplayTick::DisplayTick(QObject *parent) : QObject(parent)
{
    // A precise timer: a coarse one may fire early, and the beat is a ceiling.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DisplayTick::beat);
}

void DisplayTick::request()
{
    m_requested = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void DisplayTick::beat()
{
    if (!m_requested) {
        m_timer.stop();
        return;
    }
    m_requested = false;
    Q_EMIT ticked();
}

} // namespace quillora
