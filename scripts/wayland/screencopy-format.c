/* Preloaded into xdg-desktop-portal-wlr by wayland-session.sh.
 *
 * xdg-desktop-portal-wlr 0.7 (Debian 12) starts a screen cast only after the compositor's
 * screencopy frame announced a DMA-BUF format, and wlroots announces one only when it renders
 * with a GPU. On a machine without one (the headless test session renders with pixman) every
 * capture fails with "unable to receive a valid format". This library passes each frame's
 * shared-memory format on as a DMA-BUF format as well, just before the real "buffer" event;
 * without a GPU device the portal still hands out shared-memory buffers.
 *
 * It also makes the portal answer a consumer's request for a picture (PipeWire's
 * RequestProcess, sent by pw_stream_trigger_process), as GNOME's back-end does: the portal
 * then runs one more cycle of its graph, which hands over a picture still waiting in it. With
 * TESSARY_PORTAL_HOLDS_FIRST_PICTURE=1 in its environment, the first picture of each cast waits
 * for such a request instead of going out at once, as it does on a busy machine when the
 * cycle that carried it ran before the consumer joined the graph. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pipewire/pipewire.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct wl_proxy;
const char* wl_proxy_get_class(struct wl_proxy* proxy);

typedef void (*buffer_fn)(void*, struct wl_proxy*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
typedef void (*dmabuf_fn)(void*, struct wl_proxy*, uint32_t format, uint32_t width, uint32_t height);

/* zwlr_screencopy_frame_v1's events, in the protocol's order (version 3). */
struct screencopy_frame_events {
    buffer_fn buffer;
    void (*flags)(void*, struct wl_proxy*, uint32_t);
    void (*ready)(void*, struct wl_proxy*, uint32_t, uint32_t, uint32_t);
    void (*failed)(void*, struct wl_proxy*);
    void (*damage)(void*, struct wl_proxy*, uint32_t, uint32_t, uint32_t, uint32_t);
    dmabuf_fn linux_dmabuf;
    void (*buffer_done)(void*, struct wl_proxy*);
};

static struct screencopy_frame_events portal_events;
static struct screencopy_frame_events passed_events;

/* wl_shm names its two basic formats 0 and 1; every other one is already a DRM fourcc. */
static uint32_t drm_format(uint32_t shm_format) {
    if (shm_format == 0) return 0x34325241u; /* 'AR24' */
    if (shm_format == 1) return 0x34325258u; /* 'XR24' */
    return shm_format;
}

static void on_buffer(void* data, struct wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
    if (portal_events.linux_dmabuf) portal_events.linux_dmabuf(data, frame, drm_format(format), width, height);
    portal_events.buffer(data, frame, format, width, height, stride);
}

int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data) {
    static int (*next)(struct wl_proxy*, void (**)(void), void*);
    if (!next) next = (int (*)(struct wl_proxy*, void (**)(void), void*))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") != 0) return next(proxy, implementation, data);
    memcpy(&portal_events, implementation, sizeof portal_events);
    passed_events = portal_events;
    passed_events.buffer = on_buffer;
    return next(proxy, (void (**)(void)) & passed_events, data);
}

/* --- the consumer's request for a picture --- */

static int (*queue_next)(struct pw_stream*, struct pw_buffer*);

/* The portal's casts (a few at a time): whether a picture went out, a held first one, and the
 * hook of the request listener, which the stream unhooks when it is destroyed. */
static struct cast {
    struct pw_stream* stream;
    bool started;
    struct pw_buffer* held;
    struct spa_hook requests;
} casts[64];

static struct cast* cast_of(struct pw_stream* stream, bool add) {
    for (int i = 0; i < 64; ++i)
        if (casts[i].stream == stream) return &casts[i];
    if (!add) return NULL;
    for (int i = 0; i < 64; ++i)
        if (!casts[i].stream) {
            casts[i].stream = stream;
            return &casts[i];
        }
    return NULL;
}

/* Once a stream is triggered by hand, PipeWire stops starting a cycle when a buffer is queued:
 * every queued picture starts one here. */
static int queue_and_trigger(struct pw_stream* stream, struct pw_buffer* buffer) {
    const int res = queue_next(stream, buffer);
    if (pw_stream_is_driving(stream)) pw_stream_trigger_process(stream);
    return res;
}

static void on_command(void* data, const struct spa_command* command) {
    struct pw_stream* stream = data;
    if (SPA_NODE_COMMAND_ID(command) != SPA_NODE_COMMAND_RequestProcess) return;
    struct cast* cast = cast_of(stream, false);
    if (cast && cast->held) {
        struct pw_buffer* held = cast->held;
        cast->held = NULL;
        queue_and_trigger(stream, held);
    } else if (pw_stream_is_driving(stream)) {
        pw_stream_trigger_process(stream);
    }
}

static const struct pw_stream_events request_events = {PW_VERSION_STREAM_EVENTS, .command = on_command};

void pw_stream_add_listener(struct pw_stream* stream, struct spa_hook* listener, const struct pw_stream_events* events,
                            void* data) {
    static void (*next)(struct pw_stream*, struct spa_hook*, const struct pw_stream_events*, void*);
    if (!next)
        next = (void (*)(struct pw_stream*, struct spa_hook*, const struct pw_stream_events*,
                         void*))dlsym(RTLD_NEXT, "pw_stream_add_listener");
    next(stream, listener, events, data);
    if (events == &request_events) return;
    struct cast* cast = cast_of(stream, true);
    if (cast && !cast->requests.cb.funcs) next(stream, &cast->requests, &request_events, stream);
}

void pw_stream_destroy(struct pw_stream* stream) {
    static void (*next)(struct pw_stream*);
    if (!next) next = (void (*)(struct pw_stream*))dlsym(RTLD_NEXT, "pw_stream_destroy");
    struct cast* cast = cast_of(stream, false);
    next(stream); /* unhooks the cast's listener: its slot is free only after */
    if (cast) memset(cast, 0, sizeof *cast);
}

int pw_stream_queue_buffer(struct pw_stream* stream, struct pw_buffer* buffer) {
    if (!queue_next) queue_next = (int (*)(struct pw_stream*, struct pw_buffer*))dlsym(RTLD_NEXT, "pw_stream_queue_buffer");
    const char* hold = getenv("TESSARY_PORTAL_HOLDS_FIRST_PICTURE");
    struct cast* cast = cast_of(stream, true);
    if (cast && !cast->started) {
        cast->started = true;
        if (hold && strcmp(hold, "1") == 0) {
            cast->held = buffer;
            return 0;
        }
    }
    return queue_and_trigger(stream, buffer);
}
