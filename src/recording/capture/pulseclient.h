#pragma once

#include "base/result.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace quillora {

// What the captures read of the sound server: its defaults, a sink's monitor and the
// sources. Failures are the server's error codes (PA_ERR_…).
struct PulseServerInfo {
    QByteArray defaultSinkName;   // empty when the server has no output
    QByteArray defaultSourceName; // empty when it has no input
};

struct PulseSinkInfo {
    QByteArray name;
    QByteArray monitorSourceName;
};

struct PulseSourceInfo {
    std::uint32_t index = PA_INVALID_INDEX;
    QByteArray name;
    QString description;
    bool isMonitor = false; // the monitor of a sink: the computer's own sound
    pa_sample_spec sampleSpec{};
    pa_channel_map channelMap{};
};

// One connection to the sound server, served by a mainloop thread of its own (named
// `threadName`; Linux keeps its first 15 bytes). Its calls come from one other thread
// and all their answers must come within `deadline` of `connect`, so a server that
// hangs never hangs the caller for longer. The server's objects belong to the mainloop
// thread: touch them only under a `Lock`, or after `stopThread`.
class PulseClient {
public:
    PulseClient(const char *threadName, std::chrono::milliseconds deadline);
    ~PulseClient();
    PulseClient(const PulseClient &) = delete;
    PulseClient &operator=(const PulseClient &) = delete;

    // Starts the thread and connects. Never starts a server of its own.
    Result<void, int> connect();

    Result<PulseServerInfo, int> serverInfo();
    Result<PulseSinkInfo, int> sinkInfo(const QByteArray &name);
    Result<PulseSourceInfo, int> sourceInfo(const QByteArray &name);
    Result<PulseSourceInfo, int> sourceInfo(std::uint32_t index);
    // Every source, in the server's order.
    Result<std::vector<PulseSourceInfo>, int> sources();

    // Holds the mainloop's lock for the scope.
    class Lock {
    public:
        explicit Lock(PulseClient &client);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_mainloop;
    };

    pa_context *context() const { return m_context; }
    // Wakes the waiting caller; for the callbacks of objects made on this connection.
    void signal();
    // With the lock held: waits until `done` holds, the connection fails (its error)
    // or the deadline passes (PA_ERR_TIMEOUT).
    Result<void, int> waitLocked(const std::function<bool()> &done);
    // Stops and joins the mainloop thread; the caller must not hold the lock.
    void stopThread();
    // Stops the thread and ends the connection; the client cannot connect again.
    void close();

private:
    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
    std::chrono::milliseconds m_deadline;
    std::chrono::steady_clock::time_point m_answersDue;
};

} // namespace quillora
