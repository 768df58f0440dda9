#pragma once

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/Pcm.h"

#include <memory>

namespace tessary {

// Plays PCM pushed to it on the default sound output (a PulseAudio playback stream, on
// PulseAudio or PipeWire's Pulse server), with a clock of what has been heard. Samples are
// queued in the order they are written; a gap in writing is heard as silence and does not
// advance the clock.
// Use one thread (the one that called start()) for every call; push from a timer or a feeder.
class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the default output for interleaved PCM of this format (float32 or int16).
    // `bufferSeconds` is how much can wait in the output's buffer. Fails with
    // audioOutputUnavailable when there is no output device or it refuses the format.
    Status<MediaError> start(PcmFormat format, double bufferSeconds = 0.25);
    // Queues as many frames as fit now; returns how many were taken (0 when stopped or full).
    int write(const PcmView& pcm);
    int write(const void* data, int frameCount);
    // Frames that write() would take now.
    int freeFrames() const;
    // Seconds of sound heard since start(): what was written minus what still waits in the
    // output's buffers (device latency included as far as the server reports it).
    double playedSeconds() const;
    // Seconds written since start() and not yet heard.
    double queuedSeconds() const;
    // Stops at once, dropping what waits.
    void stop();
    bool isRunning() const;
    const PcmFormat& format() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
