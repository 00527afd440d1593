/*
 * Wraps PulseAudio's asynchronous API in blocking calls with a deadline. A caller issues a request
 * under the mainloop lock and sleeps in one shared wait loop; callbacks on the mainloop thread
 * fill in the answer and signal, which wakes the loop to look again. Connecting must come first,
 * since it starts the thread and sets the time by which answers are due. Closing stops that thread
 * before it takes the context apart.
 */
#include "recording/capture/pulseclient.h"

#include <pulse/rtclock.h>

#include <algorithm>

namespace quillora {
namespace {

// One query's answer, filled in by its callback on the mainloop thread.
template <typename Value>
struct PendingQuery {
    PulseClient *client = nullptr;
    Value value{};
    // Kept apart from the end mark: a query can end without having found anything.
    bool found = false;
    bool done = false;
    int error = 0;
};

// Issues a query under the lock and waits for its last callback. A query that is
// still running when the wait ends is cancelled, so its callback can no longer reach
// the pending answer on this stack.
template <typename Value, typename Issue>
Result<Value, int> runQuery(PulseClient &client, Issue issue, int notFoundError)
{
    // The context is null when it could not be created or after close; this returns before the
    // lock touches the mainloop.
    if (!client.context())
        return Failure{int(PA_ERR_BADSTATE)};
    PendingQuery<Value> pending;
    pending.client = &client;
    // Held until the function returns, except while the wait sleeps, so callbacks touch the
    // pending answer only during that sleep. The answer is declared first and so outlives the
    // lock.
    const PulseClient::Lock lock(client);
    pa_operation *operation = issue(client.context(), &pending);
    if (!operation)
        return Failure{pa_context_errno(client.context())};
    auto waited = client.waitLocked([&pending] { return pending.done; });
    if (!waited)
        pa_operation_cancel(operation);
    // Drops this function's own reference, which is needed for finished and cancelled operations
    // alike.
    pa_operation_unref(operation);
    if (!waited)
        return Failure{waited.error()};
    if (pending.error != 0)
        return Failure{pending.error};
    if (!pending.found)
        return Failure{notFoundError};
    return std::move(pending.value);
}

// Ends a query of an info list: eol < 0 is an error, eol > 0 the end of the list.
template <typename Value>
bool listEnded(pa_context *context, int eol, PendingQuery<Value> &pending)
{
    // A lookup of one source normally calls back twice: first with eol 0 and the entry, then with
    // eol 1 and no entry. Only the second call ends the wait.
    if (eol == 0)
        return false;
    if (eol < 0)
        pending.error = pa_context_errno(context);
    pending.done = true;
    pending.client->signal();
    return true;
}

PulseSourceInfo sourceFrom(const pa_source_info &info)
{
    PulseSourceInfo source;
    source.index = info.index;
    source.name = QByteArray(info.name ? info.name : "");
    source.description = QString::fromUtf8(info.description ? info.description : "");
    source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    source.sampleSpec = info.sample_spec;
    source.channelMap = info.channel_map;
    return source;
}

void onSource(pa_context *context, const pa_source_info *info, int eol, void *userdata)
{
    auto &pending = *static_cast<PendingQuery<PulseSourceInfo> *>(userdata);
    // Keeps the first entry should more than one arrive.
    if (listEnded(context, eol, pending) || !info || pending.found)
        return;
    pending.value = sourceFrom(*info);
    pending.found = true;
}

void onSourceListEntry(pa_context *context, const pa_source_info *info, int eol, void *userdata)
{
    auto &pending = *static_cast<PendingQuery<std::vector<PulseSourceInfo>> *>(userdata);
    // Set before the end check, so a server with no sources gives an empty list and not a "not
    // found" error. A failed list still fails, as the error is tested first.
    pending.found = true;
    if (listEnded(context, eol, pending) || !info)
        return;
    pending.value.push_back(sourceFrom(*info));
}

void onSink(pa_context *context, const pa_sink_info *info, int eol, void *userdata)
{
    auto &pending = *static_cast<PendingQuery<PulseSinkInfo> *>(userdata);
    if (listEnded(context, eol, pending) || !info || pending.found)
        return;
    pending.value = PulseSinkInfo{QByteArray(info->name ? info->name : ""),
                                  QByteArray(info->monitor_source_name ? info->monitor_source_name : "")};
    pending.found = true;
}

void onServer(pa_context *, const pa_server_info *info, void *userdata)
{
    auto &pending = *static_cast<PendingQuery<PulseServerInfo> *>(userdata);
    // Server info comes in a single call with no end marker, so this callback always finishes the
    // query; null info leaves it as not found.
    if (info) {
        pending.value = PulseServerInfo{QByteArray(info->default_sink_name ? info->default_sink_name : ""),
                                        QByteArray(info->default_source_name ? info->default_source_name : "")};
        pending.found = true;
    }
    pending.done = true;
    pending.client->signal();
}

// Carries no state itself: the woken wait loop reads the context's state again.
void onContextState(pa_context *, void *userdata) { static_cast<PulseClient *>(userdata)->signal(); }

struct DeadlineTimer {
    PulseClient *client;
    bool expired = false;
};

void onDeadline(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    auto &timer = *static_cast<DeadlineTimer *>(userdata);
    timer.expired = true;
    timer.client->signal();
}

} // namespace

// A failed allocation leaves null members behind, which connect reports as an internal error.
PulseClient::PulseClient(const char *threadName, std::chrono::milliseconds deadline) : m_deadline(deadline)
{
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        return;
    pa_threaded_mainloop_set_name(m_mainloop, threadName);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "Quillora");
    if (m_context)
        pa_context_set_state_callback(m_context, onContextState, this);
}

PulseClient::~PulseClient()
{
    // The context uses the mainloop's API, so it has to be released before the mainloop is freed.
    close();
    if (m_mainloop)
        pa_threaded_mainloop_free(m_mainloop);
}

Result<void, int> PulseClient::connect()
{
    // A client connects once: any state but unconnected is refused. The thread is not running yet,
    // so the state can be read without the lock.
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_UNCONNECTED)
        return Failure{int(PA_ERR_INTERNAL)};
    if (pa_threaded_mainloop_start(m_mainloop) < 0)
        return Failure{int(PA_ERR_INTERNAL)};
    // The queries do not renew this time. With a 250 ms deadline, a connection that takes 100 ms
    // leaves 150 ms for the queries after it.
    m_answersDue = std::chrono::steady_clock::now() + m_deadline;
    const Lock lock(*this);
    // A desktop without a running server gets a clear failure, not a server started for it.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return Failure{pa_context_errno(m_context)};
    return waitLocked([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; });
}

Result<PulseServerInfo, int> PulseClient::serverInfo()
{
    return runQuery<PulseServerInfo>(
        *this, [](pa_context *c, void *pending) { return pa_context_get_server_info(c, onServer, pending); },
        PA_ERR_NOENTITY);
}

Result<PulseSinkInfo, int> PulseClient::sinkInfo(const QByteArray &name)
{
    // The name is captured by reference, which holds because the request is issued and awaited
    // before this call returns.
    return runQuery<PulseSinkInfo>(
        *this,
        [&name](pa_context *c, void *pending) {
            return pa_context_get_sink_info_by_name(c, name.constData(), onSink, pending);
        },
        PA_ERR_NOENTITY);
}

Result<PulseSourceInfo, int> PulseClient::sourceInfo(const QByteArray &name)
{
    return runQuery<PulseSourceInfo>(
        *this,
        [&name](pa_context *c, void *pending) {
            return pa_context_get_source_info_by_name(c, name.constData(), onSource, pending);
        },
        PA_ERR_NOENTITY);
}

Result<PulseSourceInfo, int> PulseClient::sourceInfo(std::uint32_t index)
{
    return runQuery<PulseSourceInfo>(
        *this,
        [index](pa_context *c, void *pending) {
            return pa_context_get_source_info_by_index(c, index, onSource, pending);
        },
        PA_ERR_NOENTITY);
}

Result<std::vector<PulseSourceInfo>, int> PulseClient::sources()
{
    return runQuery<std::vector<PulseSourceInfo>>(
        *this,
        [](pa_context *c, void *pending) { return pa_context_get_source_info_list(c, onSourceListEntry, pending); },
        PA_ERR_NOENTITY);
}

PulseClient::Lock::Lock(PulseClient &client) : m_mainloop(client.m_mainloop) { pa_threaded_mainloop_lock(m_mainloop); }

PulseClient::Lock::~Lock() { pa_threaded_mainloop_unlock(m_mainloop); }

void PulseClient::signal() { pa_threaded_mainloop_signal(m_mainloop, 0); }

// Call with the lock held and never from a mainloop callback: the thread would then wait for a
// signal that it has to send itself.
Result<void, int> PulseClient::waitLocked(const std::function<bool()> &done)
{
    DeadlineTimer timer{this};
    // Clamped at zero because pa_usec_t is unsigned: a deadline already past would otherwise wrap
    // into a huge wait.
    const auto left = std::max(std::chrono::steady_clock::duration::zero(), m_answersDue - std::chrono::steady_clock::now());
    const auto leftUsec = pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(left).count());
    pa_time_event *event = pa_context_rttime_new(m_context, pa_rtclock_now() + leftUsec, onDeadline, &timer);
    Result<void, int> outcome;
    // The condition is tested before the connection and the timer, so an answer that has arrived
    // wins over a deadline that ran out at the same moment.
    while (!done()) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (!PA_CONTEXT_IS_GOOD(state)) {
            const int error = pa_context_errno(m_context);
            // A failure must not carry 0, PulseAudio's code for success, so a lost connection
            // without an error gets a code of its own.
            outcome = Failure{error != 0 ? error : int(PA_ERR_CONNECTIONTERMINATED)};
            break;
        }
        if (timer.expired) {
            outcome = Failure{int(PA_ERR_TIMEOUT)};
            break;
        }
        // Releases the lock while asleep and takes it again on waking. Any signal wakes it, so the
        // loop checks everything anew.
        pa_threaded_mainloop_wait(m_mainloop);
    }
    // The event points at the timer on this stack and must be gone before the function returns;
    // the lock keeps its callback from running in between.
    if (event)
        pa_threaded_mainloop_get_api(m_mainloop)->time_free(event);
    return outcome;
}

void PulseClient::stopThread()
{
    // Must be called without the lock, since it waits for the mainloop thread to end.
    if (m_mainloop)
        pa_threaded_mainloop_stop(m_mainloop);
}

void PulseClient::close()
{
    // With the thread ended no callback can run beside the teardown, which therefore takes no
    // lock.
    stopThread();
    if (!m_context)
        return;
    // Disconnecting changes the context's state, so the callback is removed first to keep it from
    // being called during the teardown.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    // Makes a second close harmless, such as the destructor's after an explicit one, and lets
    // later queries fail with a bad state.
    m_context = nullptr;
}

} // namespace quillora
