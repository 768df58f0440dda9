/*
 * Brings up one PulseAudio context and stream on a threaded main loop, blocking the caller at each
 * step until the server answers, fails or runs out of time. The caller holds the loop's lock,
 * checks the state and sleeps in a wait that releases the lock, while callbacks on the loop's
 * thread signal it awake. connect() leaves the lock held for newStream() and the owner's own
 * calls; waitUntilReady() or fail() releases it. close() takes everything down, including what a
 * failed connect() left behind.
 */
#include "platform/devices/PulseStream.h"

#include "platform/core/ThreadName.h"

#include <pulse/rtclock.h>

namespace tessary {

Status<DeviceError> PulseStream::connect(const std::string& threadLabel, FailureCode failure) {
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return DeviceError{DeviceErrorCode::soundServerUnavailable, "no main loop"};
    pa_threaded_mainloop_set_name(m_loop, std::string(shortThreadName(threadLabel)).c_str());
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), pulseClientName);
    if (!m_context) return DeviceError{DeviceErrorCode::soundServerUnavailable, "no context"};
    // Set before the loop's thread starts, so this needs no lock yet.
    pa_context_set_state_callback(m_context, &PulseStream::onContextState, this);
    if (pa_threaded_mainloop_start(m_loop) < 0) return DeviceError{DeviceErrorCode::soundServerUnavailable, "loop"};

    pa_threaded_mainloop_lock(m_loop);
    // NOAUTOSPAWN keeps the client library from launching a sound server of its own.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(DeviceErrorCode::soundServerUnavailable);
    armDeadline();
    for (;;) {
        const pa_context_state_t s = pa_context_get_state(m_context);
        if (s == PA_CONTEXT_READY) {
            disarmDeadline();
            return {};
        }
        if (!PA_CONTEXT_IS_GOOD(s)) return fail(failure(pa_context_errno(m_context)));
        // Tested after the state, so a context that became ready just as the time ran out still
        // counts as connected.
        if (m_timedOut) return fail(DeviceErrorCode::soundServerUnavailable);
        pa_threaded_mainloop_wait(m_loop);
    }
}

pa_stream* PulseStream::newStream(const char* name, const pa_sample_spec& spec) {
    m_stream = pa_stream_new(m_context, name, &spec, nullptr);
    // On null the loop stays locked: the owner has to call fail() to release it.
    if (m_stream) pa_stream_set_state_callback(m_stream, &PulseStream::onStreamState, this);
    return m_stream;
}

Status<DeviceError> PulseStream::waitUntilReady(FailureCode failure) {
    armDeadline();
    for (;;) {
        const pa_stream_state_t s = pa_stream_get_state(m_stream);
        if (s == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(s)) return fail(failure(pa_context_errno(m_context)));
        if (m_timedOut) return fail(DeviceErrorCode::soundServerUnavailable);
        pa_threaded_mainloop_wait(m_loop);
    }
    disarmDeadline();
    pa_threaded_mainloop_unlock(m_loop);
    return {};
}

DeviceError PulseStream::fail(DeviceErrorCode code) {
    // Built while the loop is still locked, since the context's error number may change
    // afterwards. A timeout is noticed on this side, so it gets its own text.
    DeviceError e{code, m_timedOut ? pulseNoAnswer : pa_strerror(pa_context_errno(m_context))};
    disarmDeadline();
    pa_threaded_mainloop_unlock(m_loop);
    return e;
}

void PulseStream::armDeadline() {
    m_timedOut = false;
    const pa_usec_t at = pa_rtclock_now() + pulseAnswerTime;
    if (m_deadline) pa_context_rttime_restart(m_context, m_deadline, at);
    else m_deadline = pa_context_rttime_new(m_context, at, &PulseStream::onDeadline, this);
}

void PulseStream::disarmDeadline() {
    if (!m_deadline) return;
    // The timer belongs to the loop's API, so it has to be freed before the loop is.
    pa_threaded_mainloop_get_api(m_loop)->time_free(m_deadline);
    m_deadline = nullptr;
}

void PulseStream::onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
    auto* self = static_cast<PulseStream*>(user);
    self->m_timedOut = true;
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseStream::close(const std::function<void()>& whileLocked) {
    // With no loop there is nothing to take down, and `whileLocked` is not run.
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    if (whileLocked) whileLocked();
    disarmDeadline();
    if (m_stream) {
        // Callbacks go first, so that disconnecting cannot call back into an owner that is being
        // torn down.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    // Stopping joins the loop's thread, which needs the lock to finish: stopping with the lock
    // held would deadlock, as would calling close() from that thread.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

void PulseStream::onContextState(pa_context* c, void* user) {
    auto* self = static_cast<PulseStream*>(user);
    const pa_context_state_t s = pa_context_get_state(c);
    // Only a final answer wakes the waiter; steps in between, such as authorizing, would just send
    // it back to sleep.
    if (s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s)) pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseStream::onStreamState(pa_stream* s, void* user) {
    auto* self = static_cast<PulseStream*>(user);
    const pa_stream_state_t st = pa_stream_get_state(s);
    if (st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st)) pa_threaded_mainloop_signal(self->m_loop, 0);
}

}  // namespace tessary
