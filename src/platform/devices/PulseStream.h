#pragma once

// Private to the platform layer: what its PulseAudio streams (recording, scrub and player sound) share.

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"

#include <pulse/pulseaudio.h>

#include <functional>
#include <string>

namespace tessary {

// The name the sound server shows for every connection of this application.
inline constexpr const char* pulseClientName = "Brimvo Studio";

// How long the server has to answer one step (connecting, a stream becoming ready, a query): a
// server that takes the connection and never answers, as a stuck one does, must not hold the
// caller forever (for a song preview, the GUI thread).
inline constexpr pa_usec_t pulseAnswerTime = 10 * PA_USEC_PER_SEC;
// The error's detail when that time passed.
inline constexpr const char* pulseNoAnswer = "the sound server did not answer";

// Whether a stream of this rate and channel count can be asked of the server.
inline bool pulsePlayable(int sampleRate, int channels) {
    return sampleRate >= 1000 && sampleRate <= 384000 && channels >= 1 && channels <= int(PA_CHANNELS_MAX);
}

// The plumbing of one PulseAudio stream: a threaded main loop (its thread named after the
// stream's label), a context connected to the server and the stream, set up and torn down the
// same way for recording and for playing. The owner makes and connects the stream itself
// (its data callback and buffer sizes differ), between connect() and waitUntilReady():
//
//   if (auto s = pulse.connect(label, contextFailure); !s) return s.error();  // loop locked now
//   pa_stream* st = pulse.newStream("capture", spec);
//   if (!st) return pulse.fail(code);                                          // unlocks
//   pa_stream_set_read_callback(st, ...); pa_stream_connect_record(st, ...);
//   if (auto s = pulse.waitUntilReady(streamFailure); !s) return s.error();    // unlocked either way
class PulseStream {
public:
    // Maps the server's error number (pa_context_errno) to ours.
    using FailureCode = DeviceErrorCode (*)(int paError);
    // The mapping of a playing stream: refused, or no server.
    static DeviceErrorCode playbackFailure(int paError) {
        return paError == PA_ERR_ACCESS ? DeviceErrorCode::accessDenied : DeviceErrorCode::soundServerUnavailable;
    }

    PulseStream() = default;
    ~PulseStream() { close({}); }
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }
    pa_stream* stream() const { return m_stream; }

    // Starts the loop's thread and connects to the server, waiting until the context is ready
    // (at most pulseAnswerTime). On success the loop is left locked, for making the stream; on
    // failure it is unlocked.
    Status<DeviceError> connect(const std::string& threadLabel, FailureCode failure);
    // The stream (loop locked), whose state changes wake waitUntilReady(); null on failure.
    pa_stream* newStream(const char* name, const pa_sample_spec& spec);
    // Waits until the stream the owner connected is ready (at most pulseAnswerTime), then unlocks
    // the loop (on failure too).
    Status<DeviceError> waitUntilReady(FailureCode failure);
    // The error of a failed step, in the server's words; unlocks the loop (which must be locked).
    DeviceError fail(DeviceErrorCode code);

    // Runs `whileLocked` with the loop locked (the owner marks itself stopped), disconnects
    // the stream and the context and stops the loop. Safe to call more than once.
    void close(const std::function<void()>& whileLocked);

private:
    static void onContextState(pa_context* c, void* user);
    static void onStreamState(pa_stream* s, void* user);
    static void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user);
    // Gives the server pulseAnswerTime from now to answer the step waited for (loop locked).
    void armDeadline();
    void disarmDeadline();

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_deadline = nullptr;
    bool m_timedOut = false;  // the server let the last step's time pass (loop locked)
};

}  // namespace tessary
