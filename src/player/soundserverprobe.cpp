/*
 * Tries a PulseAudio connection on a main loop of its own, turning that loop by hand until the
 * context is ready, fails or runs out of time.
 */
#include "player/soundserverprobe.h"

#include <pulse/pulseaudio.h>

#include <memory>

namespace quillora {

bool soundServerAnswers(std::chrono::milliseconds deadline)
{
    using Clock = std::chrono::steady_clock;
    // Declared before the context, so that the context is released first, while its loop still
    // exists.
    const std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop)
        return false;
    const std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Quillora"), pa_context_unref);
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    const Clock::time_point until = Clock::now() + deadline;
    bool answered = false;
    while (true) {
        // The state is read before the time left, so a connection that became ready during the
        // last turn counts even when the deadline has just passed.
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY) {
            answered = true;
            break;
        }
        // Worked out anew each turn, in microseconds, the unit pa_mainloop_prepare takes.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
        if (!PA_CONTEXT_IS_GOOD(state) || left.count() <= 0)
            break;
        // One turn of the loop, waiting no longer than the time left.
        if (pa_mainloop_prepare(loop.get(), int(left.count())) < 0 || pa_mainloop_poll(loop.get()) < 0
            || pa_mainloop_dispatch(loop.get()) < 0)
            break;
    }
    pa_context_disconnect(context.get());
    return answered;
}

} // namespace quillora
