#pragma once

// What the live benches measure on the GUI thread and of the process: the longest gap
// of a 50 ms timer (GStreamer's pipelines die when the thread stalls for about 0.4 s),
// the thread's own CPU time within it and its time waiting for a core, and the resident
// memory.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <fstream>
#include <string>

namespace quillora::bench {

constexpr double kStallLimitMs = 400;

inline std::int64_t residentStatus(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size())) * 1024;
    }
    return 0;
}

// Forgets the peak, so the next reading starts from what is resident now.
inline std::int64_t resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentStatus("VmRSS:");
}

inline void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The time this thread has been ready to run but waited for a core (the kernel's schedstat).
inline double threadRunQueueWaitMs()
{
    std::ifstream schedstat("/proc/thread-self/schedstat");
    double running = 0, waiting = 0;
    schedstat >> running >> waiting;
    return waiting / 1e6;
}

struct TimerGap {
    qint64 longestMs = 0;
    // The GUI thread's own CPU time within that gap: near the gap when the thread was
    // busy, near zero when the machine kept it from running.
    double busyMs = 0;
    // Its time ready to run but waiting for a core within that gap: with busyMs near
    // the gap when the machine is short of cores; the rest the thread was blocked.
    double waitingMs = 0;
};

// The longest gap between ticks of a 50 ms GUI timer over the next `milliseconds`.
inline TimerGap longestTimerGap(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    double lastCpu = threadCpuMs(), lastWait = threadRunQueueWaitMs();
    TimerGap longest;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double cpu = threadCpuMs(), wait = threadRunQueueWaitMs();
        if (now - lastTick > longest.longestMs)
            longest = {now - lastTick, cpu - lastCpu, wait - lastWait};
        lastTick = now;
        lastCpu = cpu;
        lastWait = wait;
    });
    ticker.start(50);
    runEventsFor(milliseconds);
    return longest;
}

} // namespace quillora::bench
