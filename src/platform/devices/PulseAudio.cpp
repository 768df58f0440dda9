/*
 * Answers questions about the PulseAudio server's sources and records from one of them as timed
 * float buffers with level meters. The queries each open their own connection, spin a private main
 * loop on the caller's thread until the answer arrives, and drop the connection on return.
 * Recording instead goes through a PulseStream: start resolves the source, fills in the shared
 * state and connects, after which the read callback times, measures and hands on each buffer on
 * the loop thread. Levels pass to other threads under a lock; the rest of the per-buffer state
 * stays on the loop thread.
 */
#include "platform/devices/PulseAudio.h"

#include "platform/devices/PulseStream.h"

#include "platform/core/ThreadName.h"
#include "platform/devices/HostClock.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace tessary {

namespace {

// A short-lived connection for one query, run on the caller's thread; the server has
// pulseAnswerTime to connect, and as long again for each operation.
class Query {
public:
    // Does not throw on failure: it returns early with m_ready still false, and callers must test
    // ready() before using context(). PA_CONTEXT_NOAUTOSPAWN keeps a mere query from starting a
    // sound server.
    Query() {
        m_loop = pa_mainloop_new();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), pulseClientName);
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        // The blocking pa_mainloop_iterate below returns only when something happens, so without
        // this timer a silent server would hang the caller.
        m_deadline = pa_context_rttime_new(m_context, pa_rtclock_now() + pulseAnswerTime, &Query::onDeadline, this);
        for (;;) {
            const pa_context_state_t s = pa_context_get_state(m_context);
            if (s == PA_CONTEXT_READY) {
                m_ready = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(s) || m_timedOut || pa_mainloop_iterate(m_loop, 1, nullptr) < 0) return;
        }
    }
    ~Query() {
        // The timer and the context both live on the loop, so they must go before it is freed.
        if (m_deadline) pa_mainloop_get_api(m_loop)->time_free(m_deadline);
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop) pa_mainloop_free(m_loop);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool ready() const { return m_ready; }
    pa_context* context() const { return m_context; }
    // The timeout is this class's own, so the context's error number would not tell of it; it is
    // checked first.
    std::string detail() const {
        if (m_timedOut) return pulseNoAnswer;
        return m_context ? pa_strerror(pa_context_errno(m_context)) : "no context";
    }

    // Runs the loop until the operation is done, or its time has passed.
    bool wait(pa_operation* op) {
        // Null means the request could not even be sent. Otherwise wait takes over the caller's
        // reference to the operation and releases it on every path.
        if (!op) return false;
        // The timer is shared with the connection phase, so it is pushed forward to give this
        // operation its full time. m_timedOut is never cleared: after one timeout, later waits
        // give up without running the loop.
        if (m_deadline) pa_context_rttime_restart(m_context, m_deadline, pa_rtclock_now() + pulseAnswerTime);
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && !m_timedOut)
            if (pa_mainloop_iterate(m_loop, 1, nullptr) < 0) break;
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        // The callback writes to a local variable of the calling function; cancelling ensures it
        // is not called once that variable may be gone.
        if (!done) pa_operation_cancel(op);
        pa_operation_unref(op);
        return done;
    }

private:
    static void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
        static_cast<Query*>(user)->m_timedOut = true;
    }

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_deadline = nullptr;
    bool m_timedOut = false;
    bool m_ready = false;
};

DeviceError serverError(const Query& q) {
    const bool refused = q.context() && pa_context_errno(q.context()) == PA_ERR_ACCESS;
    return {refused ? DeviceErrorCode::accessDenied : DeviceErrorCode::soundServerUnavailable, q.detail()};
}

// Copies the strings, because PulseAudio's structure is valid only during the callback. A source
// without a description shows its name instead.
AudioSourceInfo infoOf(const pa_source_info* i) {
    AudioSourceInfo s;
    s.name = i->name ? i->name : "";
    s.description = i->description ? i->description : s.name;
    s.channelCount = i->sample_spec.channels;
    s.sampleRate = int(i->sample_spec.rate);
    s.isMonitor = i->monitor_of_sink != PA_INVALID_INDEX;
    return s;
}

// Either name stays empty when the server reports no such default; the callers turn that into an
// error.
struct ServerNames {
    std::string defaultSink;
    std::string defaultSource;
};

Result<ServerNames, DeviceError> serverNames() {
    Query q;
    if (!q.ready()) return serverError(q);
    ServerNames names;
    auto cb = [](pa_context*, const pa_server_info* i, void* user) {
        auto* n = static_cast<ServerNames*>(user);
        if (i->default_sink_name) n->defaultSink = i->default_sink_name;
        if (i->default_source_name) n->defaultSource = i->default_source_name;
    };
    if (!q.wait(pa_context_get_server_info(q.context(), cb, &names))) return serverError(q);
    return names;
}

}  // namespace

namespace pulse {

Status<DeviceError> reachable() {
    Query q;
    if (!q.ready()) return serverError(q);
    return {};
}

Result<std::vector<AudioSourceInfo>, DeviceError> inputSources() {
    Query q;
    if (!q.ready()) return serverError(q);
    std::vector<AudioSourceInfo> list;
    auto cb = [](pa_context*, const pa_source_info* i, int eol, void* user) {
        // The list callback runs once per source and then a last time with eol set and no source
        // to read.
        if (eol || !i) return;
        AudioSourceInfo s = infoOf(i);
        if (!s.isMonitor) static_cast<std::vector<AudioSourceInfo>*>(user)->push_back(std::move(s));
    };
    if (!q.wait(pa_context_get_source_info_list(q.context(), cb, &list))) return serverError(q);
    return list;
}

Result<AudioSourceInfo, DeviceError> source(const std::string& name) {
    Query q;
    if (!q.ready()) return serverError(q);
    std::optional<AudioSourceInfo> found;
    auto cb = [](pa_context*, const pa_source_info* i, int eol, void* user) {
        if (!eol && i) *static_cast<std::optional<AudioSourceInfo>*>(user) = infoOf(i);
    };
    // The result of wait is not consulted: whether found was filled decides, so a query that ends
    // without a source is reported as deviceDisconnected.
    q.wait(pa_context_get_source_info_by_name(q.context(), name.c_str(), cb, &found));
    if (!found) return DeviceError{DeviceErrorCode::deviceDisconnected, "no source " + name};
    return *found;
}

Result<std::string, DeviceError> defaultSinkMonitor() {
    auto names = serverNames();
    if (!names) return names.error();
    if (names->defaultSink.empty()) return DeviceError{DeviceErrorCode::deviceDisconnected, "no default sink"};
    // PulseAudio names a sink's monitor after the sink, so a sink "speakers" is recorded through
    // the source "speakers.monitor".
    return names->defaultSink + ".monitor";
}

Result<std::string, DeviceError> defaultSource() {
    auto names = serverNames();
    if (!names) return names.error();
    if (names->defaultSource.empty()) return DeviceError{DeviceErrorCode::deviceDisconnected, "no default source"};
    return names->defaultSource;
}

}  // namespace pulse

struct AudioCapture::Impl {
    Options options;
    Handler handler;
    PulseStream pulse;
    int channels = 0;  // read from the source
    bool monitor = false;
    bool failed = false;
    bool stopped = false;

    // Times: anchored on the first buffer, then advanced by the samples read, re-anchored
    // when the estimate from the server's latency drifts by more than 20 ms.
    double nextTime = -1;

    mutable std::mutex levelLock;  // guards levels; the loop thread writes, meters read
    std::vector<float> levels;
    std::vector<double> sums;  // loop thread only
    std::vector<float> mix;    // loop thread only: the mixed-down samples of one buffer

    // The read callback holds a raw pointer to this object, so the stream is closed before any
    // member is destroyed. After an explicit stop() this closes it again.
    ~Impl() { shutdown(); }

    void shutdown() {
        pulse.close([this] { stopped = true; });
    }

    static void onRead(pa_stream* s, std::size_t, void* user) { static_cast<Impl*>(user)->read(s); }

    void read(pa_stream* s) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0) {
            if (pa_stream_peek(s, &data, &bytes) < 0) return;
            // Zero bytes means there is nothing to read, and PulseAudio forbids dropping a
            // fragment in that case.
            if (bytes == 0) return;
            // Null data with a non-zero size is a hole in the recording: nothing is delivered, but
            // it must still be dropped to move on. nextTime does not advance over it, so a 30 ms
            // hole puts the next estimate about 30 ms ahead and forces a re-anchor.
            if (data) deliver(static_cast<const float*>(data), bytes / sizeof(float) / std::size_t(channels), s);
            pa_stream_drop(s);
        }
    }

    void deliver(const float* samples, std::size_t frames, pa_stream* s) {
        if (frames == 0 || stopped) return;
        const double rate = options.sampleRate;
        pa_usec_t latency = 0;
        int negative = 0;
        double estimate = hostTimeSeconds();
        // A microphone's samples are as old as the source's latency. A sink's monitor hands out
        // what the sink is about to play: it belongs to the moment it was played, now.
        if (!monitor && pa_stream_get_latency(s, &latency, &negative) == 0)
            estimate -= (negative ? -1.0 : 1.0) * double(latency) * 1e-6;
        // Steps back from the end of the buffer to its first frame: 480 frames at 48000 Hz take
        // off 10 ms.
        estimate -= double(frames) / rate;
        // Small jitter in the latency is ignored so that buffers follow each other without gaps.
        // With nextTime at 5.000 s, an estimate of 5.015 keeps 5.000, while 5.025 replaces it.
        if (nextTime < 0 || std::abs(estimate - nextTime) > 0.020) nextTime = estimate;
        const double time = nextTime;
        nextTime += double(frames) / rate;

        // Average power per channel over this buffer.
        sums.assign(std::size_t(channels), 0.0);
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) {
                const double v = samples[i * std::size_t(channels) + std::size_t(c)];
                sums[std::size_t(c)] += v * v;
            }
        {
            // The summing is done before the lock is taken, so a meter waits only for the short
            // conversion.
            std::lock_guard guard(levelLock);
            levels.resize(std::size_t(channels));
            for (int c = 0; c < channels; ++c) {
                const double meanSquare = sums[std::size_t(c)] / double(frames);
                // Mean square to decibels relative to full scale: a steady 0.5 gives 0.25, about
                // -6 dB. The 1e-16 threshold equals the -160 dB floor and keeps zero out of the
                // logarithm.
                levels[std::size_t(c)] = meanSquare > 1e-16 ? float(std::max(-160.0, 10.0 * std::log10(meanSquare))) : -160.0f;
            }
        }
        // Levels are already updated here, so a capture without a handler still works as a meter.
        if (!handler) return;
        const int out = options.deliveredChannels > 0 ? options.deliveredChannels : channels;
        PcmView view;
        view.format = PcmFormat{options.sampleRate, out, SampleFormat::float32};
        view.frameCount = int(frames);
        view.time = hostMediaTime(time);
        if (out == channels) {
            view.data = reinterpret_cast<const std::uint8_t*>(samples);
        } else {
            // Down-mix by averaging the channels (the same value in every delivered channel).
            mix.resize(frames * std::size_t(out));
            float* dst = mix.data();
            for (std::size_t i = 0; i < frames; ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) sum += samples[i * std::size_t(channels) + std::size_t(c)];
                // Stereo 0.2 and 0.6 become 0.4. The same path widens mono, copying its one sample
                // to every output channel.
                const float v = sum / float(channels);
                for (int k = 0; k < out; ++k) dst[i * std::size_t(out) + std::size_t(k)] = v;
            }
            view.data = reinterpret_cast<const std::uint8_t*>(mix.data());
        }
        // The view borrows its samples, either from the fragment that read() drops next or from
        // mix, which the next buffer overwrites. A handler that needs them later must copy them.
        handler(view);
    }
};

AudioCapture::AudioCapture(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
AudioCapture::~AudioCapture() { stop(); }

void AudioCapture::stop() {
    if (m_impl) m_impl->shutdown();
}

int AudioCapture::channelCount() const { return m_impl->channels; }

// Returns a copy taken under the lock; it is empty until the first buffer has been measured.
std::vector<float> AudioCapture::channelLevels() const {
    std::lock_guard guard(m_impl->levelLock);
    return m_impl->levels;
}

Result<std::unique_ptr<AudioCapture>, DeviceError> AudioCapture::start(const Options& options, Handler handler) {
    // These bounds also make the narrowing casts into the sample spec below lossless. A
    // channelCount of 0 passes and means the source's own count.
    if (options.sampleRate <= 0 || options.channelCount < 0 || options.channelCount > int(PA_CHANNELS_MAX))
        return DeviceError{DeviceErrorCode::invalidConfiguration, "sound format out of range"};
    int channels = options.channelCount;
    std::string sourceName = options.source;
    if (sourceName.empty()) {
        auto d = pulse::defaultSource();
        if (!d) return d.error();
        sourceName = *d;
    }
    // Looked up even for a source named by the caller, since the channel count and the monitor
    // flag come from here and a missing source is caught before a stream is opened.
    auto info = pulse::source(sourceName);
    if (!info) return info.error();
    if (channels == 0) channels = std::clamp(info->channelCount, 1, int(PA_CHANNELS_MAX));

    // Everything the read callback uses is set before the stream connects, because buffers may
    // arrive on the loop thread before start returns. The Impl stays at one heap address when its
    // pointer is moved, and an early error return closes the connection through its destructor.
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->handler = std::move(handler);
    impl->channels = channels;
    impl->monitor = info->isMonitor;
    PulseStream& pulse = impl->pulse;
    if (auto connected = pulse.connect(options.threadLabel, [](int) { return DeviceErrorCode::soundServerUnavailable; });
        !connected)
        return connected.error();
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, std::uint32_t(options.sampleRate), std::uint8_t(channels)};
    pa_stream* stream = pulse.newStream("capture", spec);
    if (!stream) return pulse.fail(DeviceErrorCode::captureFailed);
    pa_stream_set_read_callback(stream, &Impl::onRead, impl.get());
    // About 10 ms per delivered buffer.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    // At 48000 Hz in stereo, 10 ms is 480 frames of 8 bytes, so 3840 bytes.
    attr.fragsize = std::uint32_t(pa_usec_to_bytes(10000, &spec));
    // The timing flags keep a latency figure at hand for deliver() without a request per buffer.
    // PA_STREAM_DONT_MOVE ties the stream to the chosen source, so the monitor flag stays true to
    // it.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, sourceName.c_str(), &attr, flags) < 0)
        return pulse.fail(DeviceErrorCode::captureFailed);
    auto ready = pulse.waitUntilReady([](int err) {
        return err == PA_ERR_NOENTITY ? DeviceErrorCode::deviceDisconnected
               : err == PA_ERR_ACCESS ? DeviceErrorCode::accessDenied
                                      : DeviceErrorCode::captureFailed;
    });
    if (!ready) return ready.error();
    return std::unique_ptr<AudioCapture>(new AudioCapture(std::move(impl)));
}

}  // namespace tessary
