#include "platform/devices/PipeWireScreenStream.h"

#include "platform/devices/HostClock.h"
#include "platform/devices/PulseAudio.h"
#include "platform/devices/ScreenBufferCopy.h"
#include "platform/image/FramePool.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace tessary {

namespace {

void initPipeWireOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// Room for the cursor's metadata with a bitmap of up to 256 × 256.
constexpr int cursorMetaSize(int side) { return int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4; }

// How the compositor turned the buffer's picture (a rotated output's panel).
ScreenBufferTransform transformOf(spa_buffer* buffer) {
    auto* turn = static_cast<spa_meta_videotransform*>(
        spa_buffer_find_meta_data(buffer, SPA_META_VideoTransform, sizeof(spa_meta_videotransform)));
    return turn && turn->transform <= SPA_META_TRANSFORMATION_Flipped270 ? ScreenBufferTransform(turn->transform)
                                                                         : ScreenBufferTransform::none;
}

}  // namespace

struct PipeWireScreenStream::Private {
    PipeWireScreenSource source;
    StopHandler onStop;

    std::mutex lock;  // guards config, the handlers and labels, running, audio
    ScreenStreamConfiguration config;
    FrameHandler frameHandler;
    AudioHandler audioHandler;
    std::string frameLabel = "app.tessary.screen";
    std::string audioLabel = "app.tessary.systemaudio";
    bool running = false;
    std::unique_ptr<AudioCapture> audio;

    // Made by startCapture, torn down by stopCapture; the callbacks run on the loop's thread
    // with its lock held.
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    spa_hook streamListener{};
    // Asks the compositor for a picture while the stream has had none from it.
    spa_source* askTimer = nullptr;
    int asks = 0;

    // Loop thread only.
    spa_video_info_raw format{};
    bool hasFormat = false;
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    std::string stateError;
    std::shared_ptr<FramePool> pool;
    ScreenBufferCopy copier;
    // The newest buffer with a picture, held back from the compositor until a newer one comes
    // while it has buffers to spare, so that it can be delivered again.
    pw_buffer* held = nullptr;
    // Host time the held picture was taken: the compositor's time of the frame it copied where
    // the buffer says it (its header's presentation time, on the monotonic clock), else when
    // it came.
    double heldTakenAt = 0;
    int bufferCount = 0;
    bool delivered = false;  // a picture went to the handler since the stream started
    // A picture delivered before the stream said it runs: told to onPicture once it does, or
    // a still waiting on the running stream would miss a still screen's only picture.
    Frame untold;
    bool fromCompositor = false;  // one of them came from the compositor

    std::atomic<bool> stopping{false};
    std::atomic<bool> ended{false};
    DeviceErrorCode endedWith = DeviceErrorCode::sharingEnded;  // why, once ended; loop thread, read under its lock
    std::atomic<bool> announced{false};                         // onRunning(true) was said last

    void announce(bool running) {
        if (announced.exchange(running) != running && source.onRunning) source.onRunning(running);
    }
    void end(DeviceErrorCode code, const std::string& why) {
        if (stopping.load() || ended.exchange(true)) return;
        endedWith = code;
        announce(false);
        if (onStop) onStop(DeviceError{code, why});
    }

    void onParamChanged(std::uint32_t id, const spa_pod* param);
    void onProcess();
    void onRemoveBuffer(pw_buffer* buffer);
    void askForAPicture();
    void scheduleAsk();
    // The held buffer's picture as the compositor laid it out; none without one.
    std::optional<ScreenBuffer> heldPicture() const;
    // Copies `picture` at the configured size and area to the frame handler.
    void deliver(ScreenBuffer picture);
    // Delivers the held buffer again (after a change of size or area; not when `starting`,
    // which only fills a stream that has had no picture), else the source's kept picture while
    // the compositor has sent this stream none.
    void deliverAgain(bool starting);
    void keepHeldPicture();
    void tearDown();
};

namespace {

void pipeWireStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* d = static_cast<PipeWireScreenStream::Private*>(data);
    const bool wasRunning = d->state == PW_STREAM_STATE_STREAMING || d->state == PW_STREAM_STATE_PAUSED;
    d->state = state;
    if (error) d->stateError = error;
    if (state == PW_STREAM_STATE_STREAMING) d->scheduleAsk();
    pw_thread_loop_signal(d->loop, false);
    if (state == PW_STREAM_STATE_ERROR || (wasRunning && state == PW_STREAM_STATE_UNCONNECTED))
        d->end(DeviceErrorCode::sharingEnded,
               std::string("the screen stream ended: ") + (error ? error : pw_stream_state_as_string(state)));
}

void pipeWireParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    static_cast<PipeWireScreenStream::Private*>(data)->onParamChanged(id, param);
}

void pipeWireProcess(void* data) { static_cast<PipeWireScreenStream::Private*>(data)->onProcess(); }

void pipeWireAskTimer(void* data, std::uint64_t) { static_cast<PipeWireScreenStream::Private*>(data)->askForAPicture(); }

void pipeWireAddBuffer(void* data, pw_buffer*) { ++static_cast<PipeWireScreenStream::Private*>(data)->bufferCount; }

void pipeWireRemoveBuffer(void* data, pw_buffer* buffer) {
    static_cast<PipeWireScreenStream::Private*>(data)->onRemoveBuffer(buffer);
}

constexpr std::uint32_t kStartingDelivery = 1;

// `seq` is kStartingDelivery when the stream just started.
int pipeWireDeliverAgain(spa_loop*, bool, std::uint32_t seq, const void*, std::size_t, void* data) {
    static_cast<PipeWireScreenStream::Private*>(data)->deliverAgain(seq == kStartingDelivery);
    return 0;
}

const pw_stream_events kPipeWireStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = pipeWireStateChanged;
    e.param_changed = pipeWireParamChanged;
    e.process = pipeWireProcess;
    e.add_buffer = pipeWireAddBuffer;
    e.remove_buffer = pipeWireRemoveBuffer;
    return e;
}();

void pipeWireGlobalRemoved(void* data, std::uint32_t id) {
    auto* d = static_cast<PipeWireScreenStream::Private*>(data);
    if (id == d->source.node) d->end(DeviceErrorCode::sharingEnded, "the shared screen's node was removed");
}

const pw_registry_events kPipeWireRegistryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global_remove = pipeWireGlobalRemoved;
    return e;
}();

void pipeWireCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
    auto* d = static_cast<PipeWireScreenStream::Private*>(data);
    // Errors of the connection itself (the server went away); others belong to single objects.
    // Heard before the stream's own error state (this listener was added first).
    if (id == PW_ID_CORE && res == -EPIPE)
        d->end(DeviceErrorCode::pipeWireUnavailable,
               std::string("the PipeWire connection broke: ") + (message ? message : ""));
}

const pw_core_events kPipeWireCoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = pipeWireCoreError;
    return e;
}();

}  // namespace

void PipeWireScreenStream::Private::onParamChanged(std::uint32_t id, const spa_pod* param) {
    if (!param || id != SPA_PARAM_Format) return;
    std::uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return;
    spa_video_info_raw parsed{};
    if (spa_format_video_raw_parse(param, &parsed) < 0) return;
    format = parsed;
    hasFormat = true;

    // Shared memory only, and the metadata that says how to show the picture and where the
    // pointer is.
    std::uint8_t memory[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(memory, sizeof(memory));
    const spa_pod* params[5];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 16),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                                                       SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                                                                       SPA_PARAM_META_size,
                                                                       SPA_POD_Int(int(sizeof(spa_meta_header)))));
    params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                                                       SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
                                                                       SPA_PARAM_META_size,
                                                                       SPA_POD_Int(int(sizeof(spa_meta_region)))));
    params[3] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoTransform),
        SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_videotransform)))));
    params[4] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(64), cursorMetaSize(1), cursorMetaSize(256))));
    pw_stream_update_params(stream, params, 5);
}

void PipeWireScreenStream::Private::onProcess() {
    // Every buffer may move the pointer; only the newest picture counts, older ones go
    // straight back, as do buffers that carry only a pointer update.
    pw_buffer* newest = nullptr;
    while (pw_buffer* b = pw_stream_dequeue_buffer(stream)) {
        spa_buffer* buffer = b->buffer;
        if (source.onPointer) {
            auto* cursor = static_cast<spa_meta_cursor*>(
                spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
            if (cursor && spa_meta_cursor_is_valid(cursor) && hasFormat && format.size.width > 0 && format.size.height > 0) {
                // The place is in the buffer's pixels, before the output's turn.
                const ScreenBufferTransform turn = transformOf(buffer);
                const int w = int(format.size.width), h = int(format.size.height);
                const Point at = ScreenBufferCopy::uprightPoint(turn, w, h,
                                                                Point{double(cursor->position.x), double(cursor->position.y)});
                const bool quarter = (int(turn) & 1) != 0;  // the odd transforms turn it a quarter
                const int uprightWidth = quarter ? h : w, uprightHeight = quarter ? w : h;
                const Rect& f = source.frame;
                const double sx = f.width() > 0 && uprightWidth > 0 ? f.width() / uprightWidth : 1.0;
                const double sy = f.height() > 0 && uprightHeight > 0 ? f.height() / uprightHeight : 1.0;
                source.onPointer(Point{f.x() + at.x * sx, f.y() + at.y * sy});
            }
        }
        const spa_data& data = buffer->datas[0];
        const auto* header = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
        const bool corrupted = (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) ||
                               (data.chunk && (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED));
        const bool picture = hasFormat && !corrupted && data.data && data.chunk && data.chunk->size > 0 &&
                             (format.format == SPA_VIDEO_FORMAT_BGRx || format.format == SPA_VIDEO_FORMAT_BGRA) &&
                             std::size_t(data.chunk->offset) +
                                     std::size_t(data.chunk->stride > 0 ? data.chunk->stride : int(format.size.width) * 4) *
                                         format.size.height <=
                                 std::size_t(data.maxsize);
        if (!picture) {
            pw_stream_queue_buffer(stream, b);
            continue;
        }
        if (newest) pw_stream_queue_buffer(stream, newest);
        newest = b;
    }
    if (!newest) return;
    if (held) pw_stream_queue_buffer(stream, held);
    held = newest;
    heldTakenAt = hostTimeSeconds();
    if (const auto* header = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(newest->buffer, SPA_META_Header, sizeof(spa_meta_header)));
        header && header->pts > 0) {
        // Only a time that can be the monotonic clock's (a little before now) is taken.
        const double pts = double(header->pts) * 1e-9;
        if (pts <= heldTakenAt && heldTakenAt - pts < 1.0) heldTakenAt = pts;
    }
    fromCompositor = true;
    if (auto picture = heldPicture()) deliver(*picture);
    // With two buffers or fewer the compositor needs this one back to draw the next picture.
    if (bufferCount <= 2) {
        pw_stream_queue_buffer(stream, held);
        held = nullptr;
    }
}

// A compositor sends a still screen's picture once, when the cast starts. On a busy machine
// the graph cycle that carries it can run before this stream has joined the graph, and the
// picture then waits in the link until the compositor runs another cycle, which it does only
// when the screen changes. So until the first picture comes the stream asks the producer for
// one (RequestProcess): soon, then less often. Compositors that honour the request run a cycle
// and the waiting picture comes through.
void PipeWireScreenStream::Private::scheduleAsk() {
    if (fromCompositor || stopping.load() || !askTimer) return;
    constexpr std::uint64_t kFirstAskNs = 100 * SPA_NSEC_PER_MSEC, kLongestWaitNs = SPA_NSEC_PER_SEC;
    const std::uint64_t waitNs = std::min(kFirstAskNs << std::min(asks, 4), kLongestWaitNs);
    timespec value{time_t(waitNs / SPA_NSEC_PER_SEC), long(waitNs % SPA_NSEC_PER_SEC)}, once{0, 0};
    pw_loop_update_timer(pw_thread_loop_get_loop(loop), askTimer, &value, &once, false);
}

void PipeWireScreenStream::Private::askForAPicture() {
    if (fromCompositor || stopping.load() || state != PW_STREAM_STATE_STREAMING) return;
    pw_stream_trigger_process(stream);
    ++asks;
    scheduleAsk();
}

void PipeWireScreenStream::Private::onRemoveBuffer(pw_buffer* buffer) {
    --bufferCount;
    if (buffer == held) held = nullptr;
}

std::optional<ScreenBuffer> PipeWireScreenStream::Private::heldPicture() const {
    if (!held) return std::nullopt;
    spa_buffer* buffer = held->buffer;
    const spa_data& data = buffer->datas[0];
    ScreenBuffer picture;
    picture.width = int(format.size.width);
    picture.height = int(format.size.height);
    picture.stride = data.chunk->stride > 0 ? data.chunk->stride : picture.width * 4;
    picture.data = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
    if (auto* crop = static_cast<spa_meta_region*>(
            spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
        crop && spa_meta_region_is_valid(crop))
        picture.crop = ScreenBuffer::Crop{crop->region.position.x, crop->region.position.y, int(crop->region.size.width),
                                          int(crop->region.size.height)};
    picture.transform = transformOf(buffer);
    return picture;
}

void PipeWireScreenStream::Private::deliver(ScreenBuffer picture) {
    FrameHandler handler;
    int width = 0, height = 0;
    std::optional<Rect> area;
    {
        std::lock_guard guard(lock);
        handler = frameHandler;
        width = config.width;
        height = config.height;
        area = config.sourceRect;
    }
    if (!handler) return;
    // An area is given in the display's logical pixels.
    const Rect& f = source.frame;
    if (area && f.width() > 0 && f.height() > 0)
        picture.area = Rect{area->x() / f.width(), area->y() / f.height(), area->width() / f.width(),
                            area->height() / f.height()};
    ScreenSample sample;
    sample.frame = pool->acquire(width, height);
    if (!copier.copy(picture, sample.frame)) return;
    sample.info.status = ScreenFrameStatus::complete;
    sample.info.displayTime = heldTakenAt > 0 ? heldTakenAt : hostTimeSeconds();
    delivered = true;
    handler(sample);
    if (!source.onPicture) return;
    if (announced.load()) source.onPicture(sample.frame);
    else untold = sample.frame;
}

void PipeWireScreenStream::Private::deliverAgain(bool starting) {
    if (starting && !untold.isNull()) {
        if (source.onPicture && announced.load() && !stopping.load()) source.onPicture(untold);
        untold = Frame();
    }
    if (stopping.load() || (starting && delivered)) return;
    if (auto picture = heldPicture()) {
        deliver(*picture);
        return;
    }
    // Nothing newer than the kept picture came, or it would be held.
    if (fromCompositor || !source.kept) return;
    Frame kept;
    {
        std::lock_guard guard(source.kept->lock);
        kept = source.kept->picture;
    }
    if (kept.isNull()) return;
    ScreenBuffer picture;
    picture.data = kept.data();
    picture.width = kept.width();
    picture.height = kept.height();
    picture.stride = kept.stride();
    deliver(picture);
}

// Under the loop's lock, before the stream lets its buffers go: one copy when a stream ends.
void PipeWireScreenStream::Private::keepHeldPicture() {
    if (!source.kept || ended.load()) return;
    const std::optional<ScreenBuffer> picture = heldPicture();
    if (!picture) return;
    const auto [w, h] = ScreenBufferCopy::uprightSize(*picture);
    Frame whole = Frame::allocate(w, h);
    if (whole.isNull() || !copier.copy(*picture, whole)) return;
    std::lock_guard guard(source.kept->lock);
    source.kept->picture = std::move(whole);
}

void PipeWireScreenStream::Private::tearDown() {
    if (!loop) return;
    pw_thread_loop_lock(loop);
    keepHeldPicture();
    held = nullptr;
    untold = Frame();
    if (askTimer) {
        pw_loop_destroy_source(pw_thread_loop_get_loop(loop), askTimer);
        askTimer = nullptr;
    }
    if (stream) {
        spa_hook_remove(&streamListener);
        pw_stream_disconnect(stream);
        pw_stream_destroy(stream);
        stream = nullptr;
    }
    if (registry) {
        spa_hook_remove(&registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        registry = nullptr;
    }
    if (core) {
        spa_hook_remove(&coreListener);
        pw_core_disconnect(core);
        core = nullptr;
    }
    pw_thread_loop_unlock(loop);
    pw_thread_loop_stop(loop);
    if (context) pw_context_destroy(context);
    context = nullptr;
    pw_thread_loop_destroy(loop);
    loop = nullptr;
}

PipeWireScreenStream::PipeWireScreenStream(PipeWireScreenSource source, ScreenStreamConfiguration configuration,
                                           StopHandler onStop)
    : d(std::make_unique<Private>()) {
    d->source = std::move(source);
    d->config = configuration;
    d->onStop = std::move(onStop);
}

PipeWireScreenStream::~PipeWireScreenStream() { stopCapture(); }

Status<DeviceError> PipeWireScreenStream::addScreenOutput(FrameHandler handler, std::string queueLabel) {
    std::lock_guard guard(d->lock);
    if (d->frameHandler || d->running) return DeviceError{DeviceErrorCode::invalidConfiguration, "screen output exists"};
    d->frameHandler = std::move(handler);
    d->frameLabel = std::move(queueLabel);
    return {};
}

Status<DeviceError> PipeWireScreenStream::addAudioOutput(AudioHandler handler, std::string queueLabel) {
    std::lock_guard guard(d->lock);
    if (d->audioHandler || d->running) return DeviceError{DeviceErrorCode::invalidConfiguration, "audio output exists"};
    d->audioHandler = std::move(handler);
    d->audioLabel = std::move(queueLabel);
    return {};
}

Status<DeviceError> PipeWireScreenStream::startCapture() {
    ScreenStreamConfiguration config;
    std::string label;
    {
        std::lock_guard guard(d->lock);
        if (d->running || d->loop) return DeviceError{DeviceErrorCode::invalidConfiguration, "stream already started"};
        config = d->config;
        label = d->frameLabel;
    }
    if (auto v = config.check(); !v) return v;
    auto remote = d->source.openRemote ? d->source.openRemote()
                                       : Result<int, DeviceError>(DeviceError{DeviceErrorCode::sharingEnded, "no remote"});
    if (!remote) return remote.error();
    initPipeWireOnce();
    d->stopping = false;
    d->ended = false;
    d->pool = FramePool::create("screen", std::max(2, config.queueDepth));
    d->loop = pw_thread_loop_new(label.c_str(), nullptr);
    if (!d->loop) {
        ::close(*remote);
        return DeviceError{DeviceErrorCode::captureFailed, "no PipeWire thread loop"};
    }
    d->context = pw_context_new(pw_thread_loop_get_loop(d->loop), nullptr, 0);
    if (!d->context || pw_thread_loop_start(d->loop) < 0) {
        ::close(*remote);
        d->tearDown();
        return DeviceError{DeviceErrorCode::captureFailed, "PipeWire context failed"};
    }
    pw_thread_loop_lock(d->loop);
    d->core = pw_context_connect_fd(d->context, *remote, nullptr, 0);  // owns the descriptor now
    if (!d->core) {
        pw_thread_loop_unlock(d->loop);
        d->tearDown();
        return DeviceError{DeviceErrorCode::pipeWireUnavailable, "PipeWire connection refused"};
    }
    pw_core_add_listener(d->core, &d->coreListener, &kPipeWireCoreEvents, d.get());
    d->registry = pw_core_get_registry(d->core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(d->registry, &d->registryListener, &kPipeWireRegistryEvents, d.get());
    d->stream = pw_stream_new(d->core, "Brimvo Studio screen",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(d->stream, &d->streamListener, &kPipeWireStreamEvents, d.get());
    d->asks = 0;
    d->askTimer = pw_loop_add_timer(pw_thread_loop_get_loop(d->loop), pipeWireAskTimer, d.get());

    std::uint8_t memory[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(memory, sizeof(memory));
    spa_rectangle sizeDefault{std::uint32_t(config.width), std::uint32_t(config.height)}, sizeMin{1, 1}, sizeMax{16384, 16384};
    spa_fraction rateDefault{std::uint32_t(config.minimumFrameInterval.timescale),
                             std::uint32_t(config.minimumFrameInterval.value)},
        rateMin{0, 1}, rateMax{1000, 1};
    const spa_pod* formats[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&sizeDefault, &sizeMin, &sizeMax), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rateDefault, &rateMin, &rateMax)))};
    const int connected = pw_stream_connect(d->stream, PW_DIRECTION_INPUT, d->source.node,
                                            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                            formats, 1);
    // Running once the node streams to us; a stream that stays paused longer than this (no
    // session manager links it) counts as failed.
    bool streaming = false;
    if (connected >= 0) {
        timespec deadline{};
        pw_thread_loop_get_time(d->loop, &deadline, 5 * SPA_NSEC_PER_SEC);
        while (d->state != PW_STREAM_STATE_STREAMING && d->state != PW_STREAM_STATE_ERROR && !d->ended)
            if (pw_thread_loop_timed_wait_full(d->loop, &deadline) != 0) break;
        streaming = d->state == PW_STREAM_STATE_STREAMING;
    }
    const std::string why = connected < 0           ? "pw_stream_connect failed"
                            : d->stateError.empty() ? std::string("the stream stayed ") + pw_stream_state_as_string(d->state)
                                                    : d->stateError;
    pw_thread_loop_unlock(d->loop);
    if (!streaming) {
        d->stopping = true;
        d->tearDown();
        return DeviceError{d->ended ? d->endedWith : DeviceErrorCode::captureFailed, why};
    }

    std::unique_ptr<AudioCapture> audio;
    AudioHandler audioHandler;
    std::string audioLabel;
    {
        std::lock_guard guard(d->lock);
        audioHandler = d->audioHandler;
        audioLabel = d->audioLabel;
    }
    if (config.capturesAudio && audioHandler) {
        // The computer's sound: the default sink's monitor, as on X11.
        auto monitor = pulse::defaultSinkMonitor();
        if (!monitor) {
            d->stopping = true;
            d->tearDown();
            return monitor.error();
        }
        AudioCapture::Options o;
        o.source = *monitor;
        o.sampleRate = config.sampleRate;
        o.channelCount = config.channelCount;
        o.threadLabel = audioLabel;
        auto started = AudioCapture::start(o, audioHandler);
        if (!started) {
            d->stopping = true;
            d->tearDown();
            return started.error();
        }
        audio = std::move(*started);
    }
    {
        std::lock_guard guard(d->lock);
        d->audio = std::move(audio);
        d->running = true;
    }
    d->announce(true);
    // On a still screen the compositor may send nothing: start from the picture the source's
    // last stream left.
    pw_loop_invoke(pw_thread_loop_get_loop(d->loop), pipeWireDeliverAgain, kStartingDelivery, nullptr, 0, false, d.get());
    return {};
}

void PipeWireScreenStream::stopCapture() {
    d->stopping = true;
    d->announce(false);
    std::unique_ptr<AudioCapture> audio;
    {
        std::lock_guard guard(d->lock);
        d->running = false;
        audio = std::move(d->audio);
    }
    // A stop handler that stops its own stream from the PipeWire thread cannot join it: the
    // loop is then torn down by the destructor's call from another thread.
    if (d->loop && !pw_thread_loop_in_thread(d->loop)) d->tearDown();
    if (audio) audio->stop();
}

Status<DeviceError> PipeWireScreenStream::updateConfiguration(const ScreenStreamConfiguration& configuration) {
    if (auto v = configuration.check(); !v) return v;
    bool redraw = false;
    {
        std::lock_guard guard(d->lock);
        redraw = configuration.width != d->config.width || configuration.height != d->config.height ||
                 configuration.sourceRect != d->config.sourceRect;
        d->config = configuration;
        redraw = redraw && d->running;
    }
    // A still screen sends nothing new: the held picture goes again at the new size.
    if (redraw && d->loop)
        pw_loop_invoke(pw_thread_loop_get_loop(d->loop), pipeWireDeliverAgain, 0, nullptr, 0, false, d.get());
    return {};
}

}  // namespace tessary
