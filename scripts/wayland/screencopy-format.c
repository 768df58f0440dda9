/* Preloaded into xdg-desktop-portal-wlr by wayland-session.sh.
 *
 * xdg-desktop-portal-wlr 0.7 (Debian 12) starts a screen cast only after the compositor's
 * screencopy frame announced a DMA-BUF format, and wlroots announces one only when it renders
 * with a GPU. On a machine without one (the headless test session renders with pixman) every
 * capture fails with "unable to receive a valid format". This library passes each frame's
 * shared-memory format on as a DMA-BUF format as well, just before the real "buffer" event;
 * without a GPU device the portal still hands out shared-memory buffers. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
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
