#include "platform/media/SoundOutput.h"

#include "platform/devices/PulseStream.h"
#include "platform/media/MediaLog.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

namespace tessary {

// The stream is written straight from the caller's thread, under the loop's lock: the server's
// buffer is the only queue, so what it takes is what waits to be heard, and a gap in writing
// lets it run dry, which pauses the stream (and its clock) until it is filled again.
struct SoundOutput::Impl {
    PcmFormat format;
    PulseStream pulse;
    bool running = false;
    std::int64_t framesWritten = 0;
    double played = 0;  // the clock never runs backwards, even across a timing update

    // Locks the loop for one call on a running stream; false (unlocked) when there is none.
    bool lock() {
        if (!running) return false;
        pa_threaded_mainloop_lock(pulse.loop());
        if (pa_stream_get_state(pulse.stream()) == PA_STREAM_READY) return true;
        pa_threaded_mainloop_unlock(pulse.loop());
        return false;
    }
    void unlock() { pa_threaded_mainloop_unlock(pulse.loop()); }

    // Bytes the server takes now (loop locked).
    std::size_t writable() const {
        const std::size_t n = pa_stream_writable_size(pulse.stream());
        return n == std::size_t(-1) ? 0 : n;
    }
};

SoundOutput::SoundOutput() : d(std::make_unique<Impl>()) {}

SoundOutput::~SoundOutput() { stop(); }

Status<MediaError> SoundOutput::start(PcmFormat format, double bufferSeconds) {
    stop();
    if (!pulsePlayable(format.sampleRate, format.channels) || !(bufferSeconds > 0))
        return MediaError{MediaError::Code::invalidSettings, {}, QStringLiteral("sound format")};
    PulseStream& pulse = d->pulse;
    // Whatever step failed, the half-made connection goes at once.
    const auto unavailable = [&pulse](const DeviceError& e) {
        pulse.close({});
        return MediaError{MediaError::Code::audioOutputUnavailable, {}, QString::fromStdString(e.detail)};
    };
    const PulseStream::FailureCode failure = &PulseStream::playbackFailure;
    if (auto connected = pulse.connect("app.tessary.sound", failure); !connected) return unavailable(connected.error());
    const pa_sample_spec spec{format.sampleFormat == SampleFormat::int16 ? PA_SAMPLE_S16LE : PA_SAMPLE_FLOAT32LE,
                              std::uint32_t(format.sampleRate), std::uint8_t(format.channels)};
    pa_stream* stream = pulse.newStream("playback", spec);
    if (!stream) return unavailable(pulse.fail(DeviceErrorCode::soundServerUnavailable));
    // The buffer holds `bufferSeconds`; playing starts once it is full (or the server's share of
    // it), as it does again after running dry.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pa_usec_to_bytes(pa_usec_t(bufferSeconds * 1e6), &spec));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        return unavailable(pulse.fail(DeviceErrorCode::soundServerUnavailable));
    if (auto ready = pulse.waitUntilReady(failure); !ready) return unavailable(ready.error());
    d->format = format;
    d->running = true;
    d->framesWritten = 0;
    d->played = 0;
    qCDebug(logMedia) << "sound output started" << format.sampleRate << "Hz x" << format.channels;
    return {};
}

int SoundOutput::write(const PcmView& pcm) { return write(pcm.data, pcm.frameCount); }

int SoundOutput::write(const void* data, int frameCount) {
    if (!data || frameCount <= 0 || !d->lock()) return 0;
    const std::size_t frameBytes = std::size_t(d->format.bytesPerFrame());
    const std::size_t n = std::min(std::size_t(frameCount), d->writable() / frameBytes);
    int taken = 0;
    if (n > 0 && pa_stream_write(d->pulse.stream(), data, n * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) == 0) taken = int(n);
    d->unlock();
    d->framesWritten += taken;
    return taken;
}

int SoundOutput::freeFrames() const {
    if (!d->lock()) return 0;
    const int frames = int(d->writable() / std::size_t(d->format.bytesPerFrame()));
    d->unlock();
    return frames;
}

double SoundOutput::playedSeconds() const {
    if (!d->lock()) return d->played;
    pa_usec_t usec = 0;
    // No timing information yet (just started) reads as nothing heard.
    const bool known = pa_stream_get_time(d->pulse.stream(), &usec) == 0;
    d->unlock();
    const double written = double(d->framesWritten) / d->format.sampleRate;
    if (known) d->played = std::clamp(double(usec) / 1e6, d->played, std::max(written, d->played));
    return d->played;
}

double SoundOutput::queuedSeconds() const {
    if (!d->running) return 0;
    return std::max(0.0, double(d->framesWritten) / d->format.sampleRate - playedSeconds());
}

void SoundOutput::stop() {
    d->pulse.close({});
    d->running = false;
}

bool SoundOutput::isRunning() const { return d->running; }

const PcmFormat& SoundOutput::format() const { return d->format; }

}  // namespace tessary
