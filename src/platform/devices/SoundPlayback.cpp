/*
 * Feeds sound written in bursts to a PulseAudio stream that asks for it at its own pace. start()
 * checks the format, connects the stream and registers the write callback. From then on write()
 * appends samples to a queue under the lock, and the callback on the loop thread takes them from
 * the front and pads with silence. Closing the stream sets a flag under that same lock, after
 * which write() accepts nothing.
 */
#include "platform/devices/SoundPlayback.h"

#include "platform/devices/PulseStream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace tessary {

struct SoundPlayback::Impl {
    Options options;
    PulseStream pulse;

    // Guards queue, queueRead and stopped: the writer thread appends, the loop thread takes.
    mutable std::mutex lock;
    std::vector<float> queue;  // samples waiting, from queueRead on
    // Advancing this index spares moving the remaining samples to the front after every callback.
    std::size_t queueRead = 0;
    std::size_t capacity = 0;  // samples
    bool stopped = false;

    // Also covers the early failure returns in start(), where the half-built object is dropped.
    // The stream has to be closed before the queue and the lock go, because its callback holds a
    // pointer to this object.
    ~Impl() { shutdown(); }

    std::size_t waiting() const { return queue.size() - queueRead; }

    void shutdown() {
        pulse.close([this] {
            std::lock_guard g(lock);
            stopped = true;
        });
    }

    static void onWrite(pa_stream* s, std::size_t bytes, void* user) { static_cast<Impl*>(user)->fill(s, bytes); }

    // On the loop thread: hands the server what is queued, then silence up to what it asked.
    void fill(pa_stream* s, std::size_t bytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        // The call sets size to what the server's buffer really offers, which may differ from the
        // bytes asked for, so everything below counts from size.
        if (pa_stream_begin_write(s, &data, &size) < 0 || !data) return;
        const std::size_t frameBytes = sizeof(float) * std::size_t(options.channels);
        // Only whole frames are written, so channels cannot slip: in stereo a frame is 8 bytes,
        // and 1003 bytes become 1000.
        size -= size % frameBytes;
        auto* out = static_cast<float*>(data);
        const std::size_t want = size / sizeof(float);
        std::size_t taken = 0;
        {
            std::lock_guard g(lock);
            taken = std::min(want, waiting());
            std::memcpy(out, queue.data() + queueRead, taken * sizeof(float));
            queueRead += taken;
            // Once drained, the queue starts again at index 0; clear() keeps the vector's memory
            // for the next write.
            if (queueRead == queue.size()) {
                queue.clear();
                queueRead = 0;
            }
        }
        std::fill(out + taken, out + want, 0.0f);
        pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE);
    }
};

SoundPlayback::SoundPlayback(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SoundPlayback::~SoundPlayback() { stop(); }

void SoundPlayback::stop() { m_impl->shutdown(); }

int SoundPlayback::write(const float* samples, int frames) {
    Impl& d = *m_impl;
    if (!samples || frames <= 0) return 0;
    std::lock_guard g(d.lock);
    if (d.stopped) return 0;
    const std::size_t channels = std::size_t(d.options.channels);
    // The inner min keeps the unsigned subtraction from wrapping. With a capacity of 48000
    // samples, 47000 waiting and 2 channels there is room for 500 frames, so a write of 800
    // returns 500.
    const std::size_t room = (d.capacity - std::min(d.capacity, d.waiting())) / channels;
    const std::size_t n = std::min(room, std::size_t(frames));
    d.queue.insert(d.queue.end(), samples, samples + n * channels);
    return int(n);
}

double SoundPlayback::queuedSeconds() const {
    std::lock_guard g(m_impl->lock);
    return double(m_impl->waiting()) / m_impl->options.channels / m_impl->options.sampleRate;
}

void SoundPlayback::clear() {
    std::lock_guard g(m_impl->lock);
    m_impl->queue.clear();
    m_impl->queueRead = 0;
}

Result<std::unique_ptr<SoundPlayback>, DeviceError> SoundPlayback::start(const Options& options) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!pulsePlayable(options.sampleRate, options.channels) || !(options.latencySeconds > 0) || !(options.queueSeconds > 0))
        return DeviceError{DeviceErrorCode::invalidConfiguration, "sound format out of range"};
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    // Cut to whole frames before multiplying by the channels: 0.5 s at 48000 Hz in stereo gives
    // 24000 frames, or 48000 samples.
    impl->capacity = std::size_t(options.queueSeconds * options.sampleRate) * std::size_t(options.channels);
    PulseStream& pulse = impl->pulse;
    const PulseStream::FailureCode failure = &PulseStream::playbackFailure;
    if (auto connected = pulse.connect(options.threadLabel, failure); !connected) return connected.error();
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, std::uint32_t(options.sampleRate), std::uint8_t(options.channels)};
    pa_stream* stream = pulse.newStream("playback", spec);
    if (!stream) return pulse.fail(DeviceErrorCode::soundServerUnavailable);
    // The raw pointer stays valid when impl is moved into the SoundPlayback below, since the move
    // changes the owner and not the object's address.
    pa_stream_set_write_callback(stream, &Impl::onWrite, impl.get());
    // A short target and no pre-buffering: playing starts at once and what is queued is heard
    // within the target; the write callback asks again every quarter of it.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    // For 0.05 s at 48000 Hz mono this is 2400 frames, or 9600 bytes, and minreq becomes 2400
    // bytes, or 12.5 ms.
    attr.tlength = std::uint32_t(pa_usec_to_bytes(pa_usec_t(options.latencySeconds * 1e6), &spec));
    attr.prebuf = 0;
    attr.minreq = attr.tlength / 4;
    attr.fragsize = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        return pulse.fail(DeviceErrorCode::soundServerUnavailable);
    if (auto ready = pulse.waitUntilReady(failure); !ready) return ready.error();
    return std::unique_ptr<SoundPlayback>(new SoundPlayback(std::move(impl)));
}

}  // namespace tessary
