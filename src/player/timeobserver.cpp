/*
 * Runs a repeating timer only while the playback rate is above zero, starting or dropping it as
 * state changes arrive.
 */
#include "player/timeobserver.h"

namespace quillora {

TimeObserver::TimeObserver(LocalPlayback &playback, Clock &clock, std::function<void()> onTick)
    : m_playback(playback), m_clock(clock), m_onTick(std::move(onTick))
{
    m_stateConnection = QObject::connect(&m_playback, &LocalPlayback::stateChanged, [this] { follow(); });
}

TimeObserver::~TimeObserver()
{
    // The connected lambda holds `this` and has no receiver object whose end would disconnect it.
    QObject::disconnect(m_stateConnection);
}

void TimeObserver::follow()
{
    m_onTick();
    if (m_playback.rate() <= 0)
        m_ticks.reset();
    else if (!m_ticks)
        m_ticks = m_clock.start(interval, true, [this] { m_onTick(); });
}

} // namespace quillora
