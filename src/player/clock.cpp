/*
 * Backs the clock interface with the system time and Qt timers. The caller owns the timer that
 * start() returns, and destroying it ends the calls.
 */
#include "player/clock.h"

#include "store/recordstamps.h"

#include <QTimer>

namespace quillora {
namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        m_timer.setSingleShot(!repeating);
        // The call runs on a copy: `fire` may destroy this timer, and with it the original.
        QObject::connect(&m_timer, &QTimer::timeout, [fire = std::move(fire)] {
            const auto call = fire;
            call();
        });
        // A QTimer fires from the event loop of its thread, so the thread calling start() must run
        // one.
        m_timer.start();
    }

private:
    // Held by value, so it stops and its connection goes when this object is destroyed.
    QTimer m_timer;
};

} // namespace

std::int64_t SystemClock::nowSeconds() const
{
    return quillora::nowSeconds();
}

std::unique_ptr<ClockTimer> SystemClock::start(std::chrono::milliseconds interval, bool repeating,
                                               std::function<void()> fire)
{
    return std::make_unique<QtClockTimer>(interval, repeating, std::move(fire));
}

} // namespace quillora
