#pragma once

#include "player/clock.h"
#include "player/localplayback.h"

#include <QMetaObject>

#include <functional>
#include <memory>

namespace quillora {

// Calls `onTick` every 0.25 s while the local player plays, and once at each change
// of its state, so the position and playing flag can be read again.
class TimeObserver {
public:
    static constexpr std::chrono::milliseconds interval{250};

    TimeObserver(LocalPlayback &playback, Clock &clock, std::function<void()> onTick);
    ~TimeObserver();
    TimeObserver(const TimeObserver &) = delete;
    TimeObserver &operator=(const TimeObserver &) = delete;

    // One tick now, as after a seek or an item change.
    void tickNow() { m_onTick(); }

private:
    void follow();

    LocalPlayback &m_playback;
    Clock &m_clock;
    std::function<void()> m_onTick;
    std::unique_ptr<ClockTimer> m_ticks;
    QMetaObject::Connection m_stateConnection;
};

} // namespace quillora
