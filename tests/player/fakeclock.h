/*
 * Simulated time for tests: one elapsed counter feeds both the wall-clock reading and the timers,
 * and it moves only while advance runs. Starting a timer adds a shared entry to a list and gives
 * the caller a handle. Destroying the handle marks the entry stopped, and the end of the next
 * advance drops it.
 */
#pragma once

#include "player/clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillora::test {

// A clock that moves only when the test advances it; due timers fire in order of
// their due time, each at its own moment.
class FakeClock final : public Clock {
public:
    std::int64_t nowSeconds() const override
    {
        // Part seconds are cut off: after 1999 ms the reading is one second up.
        return wallSeconds + std::chrono::duration_cast<std::chrono::seconds>(m_elapsed).count();
    }

    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds interval, bool repeating,
                                      std::function<void()> fire) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_elapsed + interval, interval, repeating, std::move(fire)});
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    void advance(std::chrono::milliseconds by)
    {
        const auto until = m_elapsed + by;
        // The list is searched afresh for each firing, since a callback may start or stop timers.
        // On equal due times the one started first wins.
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto &entry : m_entries)
                if (!entry->stopped && entry->due <= until && (!next || entry->due < next->due))
                    next = entry;
            if (!next)
                break;
            m_elapsed = next->due;
            // Rearmed before the callback runs, so a callback that destroys its handle still ends
            // the timer. A repeating interval must be above zero, or this loop never ends.
            if (next->repeating)
                next->due += next->interval;
            else
                next->stopped = true;
            const auto fire = next->fire;
            fire();
        }
        m_elapsed = until;
        std::erase_if(m_entries, [](const auto &entry) { return entry->stopped; });
    }

    // Timers still running.
    int runningTimers() const
    {
        int running = 0;
        for (const auto &entry : m_entries)
            running += entry->stopped ? 0 : 1;
        return running;
    }

    std::int64_t wallSeconds = 1'700'000'000;

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> fire;
        bool stopped = false;
    };
    struct Handle final : ClockTimer {
        explicit Handle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~Handle() override { entry->stopped = true; }
        std::shared_ptr<Entry> entry;
    };

    std::chrono::milliseconds m_elapsed{0};
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace quillora::test
