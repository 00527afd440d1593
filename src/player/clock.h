#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace quillora {

// A running timer; destroying the handle stops it, so a holder that goes away
// takes its timer with it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// Wall time and timers for the player model, behind one seam so tests drive the
// 5-second position save, the search-index debounce and the time ticks on a clock
// of their own. GUI thread only.
class Clock {
public:
    virtual ~Clock() = default;

    // Whole Unix seconds, truncated.
    virtual std::int64_t nowSeconds() const = 0;
    // Calls `fire` once after `interval`, or every `interval` when repeating, until
    // the returned handle is destroyed. `fire` may destroy the handle itself.
    virtual std::unique_ptr<ClockTimer> start(std::chrono::milliseconds interval, bool repeating,
                                              std::function<void()> fire) = 0;
};

// The clock of the running application: the system time and Qt timers.
class SystemClock final : public Clock {
public:
    std::int64_t nowSeconds() const override;
    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds interval, bool repeating,
                                      std::function<void()> fire) override;
};

} // namespace quillora
