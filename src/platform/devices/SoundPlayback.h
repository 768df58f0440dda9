#pragma once

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"

#include <memory>
#include <string>

namespace tessary {

// One playback stream to the default sound output (PulseAudio, or PipeWire's Pulse server) that
// never runs dry: it plays what is queued as soon as the server asks for sound, and silence
// whenever nothing is, so sounds written now and then (scrub snippets) start within the
// stream's short latency instead of waiting for a buffer to fill, and a pause never stalls it.
//
//   auto playback = SoundPlayback::start({24000, 1});
//   (*playback)->write(samples, frames);   // heard about `latencySeconds` later
//
// Threads: the stream runs on its own thread (a threaded main loop named after `threadLabel`);
// write(), queuedSeconds() and clear() may be called from any thread.
class SoundPlayback {
public:
    struct Options {
        int sampleRate = 48000;
        int channels = 1;
        double latencySeconds = 0.05;  // what the server keeps buffered ahead of the speaker
        double queueSeconds = 0.5;     // at most this much waits to be played
        std::string threadLabel = "app.tessary.playback";
    };

    // Returns once the stream plays (silence). Fails with soundServerUnavailable when no server
    // answers, accessDenied when it refuses, invalidConfiguration for a format out of range.
    static Result<std::unique_ptr<SoundPlayback>, DeviceError> start(const Options& options);
    ~SoundPlayback();
    SoundPlayback(const SoundPlayback&) = delete;
    SoundPlayback& operator=(const SoundPlayback&) = delete;

    // Queues interleaved float32 frames after what waits; returns how many were taken (fewer
    // when the queue is full, 0 after stop()).
    int write(const float* samples, int frames);
    // Seconds queued and not yet handed to the server.
    double queuedSeconds() const;
    // Drops what waits; the stream goes on with silence.
    void clear();
    // Stops the stream; when it returns the stream's thread no longer touches anything.
    void stop();

private:
    struct Impl;
    explicit SoundPlayback(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tessary
