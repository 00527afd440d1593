#pragma once

#include "recording/hostclock.h"

#include <QDateTime>

namespace quillora {

// The recorder's two clocks: the wall clock names its files, the host clock times its
// recordings (elapsed time, a quiet microphone), so a change of the system's time
// during a call changes neither. Tests pass a clock they move by hand.
class RecorderClock {
public:
    virtual ~RecorderClock() = default;
    virtual QDateTime wallTime() const { return QDateTime::currentDateTime(); }
    virtual HostTime hostTime() const { return hostTimeNow(); }
};

} // namespace quillora
