// A Wayland window of 640 × 480 filled with one colour, for the tests and benchmarks that
// record a Wayland screen (app id "brimvo-test-window": the test session's compositor floats it
// at (100, 100)).
//
//   wayland_test_window [--colours RRGGBB,RRGGBB,...] [--period MS] [--stamp] [--report-input]
//
// With several colours the window shows each for --period milliseconds in turn. --stamp redraws
// on every frame the compositor asks for and writes the time of each commit (CLOCK_MONOTONIC,
// microseconds, 64 bits, most significant byte first) into the top-left corner as eight 16 × 16
// grey squares whose grey level is one byte each, so a reader of captured frames can tell how
// long a commit took to arrive. Without --stamp and with one colour the window commits once and
// then stays still. Prints "mapped" on standard output once the compositor has drawn the first
// picture (its first frame callback), so a capture of the screen after that line shows it.
// With --report-input it also prints "pressed X Y" for each pointer button pressed on it (in
// its own coordinates) and "key CODE" for each key pressed while it has the keyboard, so a test
// can tell that a person's input reached it. Runs until it is killed or the compositor closes it.
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBuffers = 3;

bool g_quit = false;

std::uint64_t monotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

struct Window {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffers[kBuffers] = {};
    std::uint32_t* pixels[kBuffers] = {};
    bool busy[kBuffers] = {};
    std::uint32_t painted[kBuffers] = {};  // the colour each buffer holds
    std::vector<std::uint32_t> colours;
    int periodMs = 500;
    bool stamp = false;
    bool configured = false;
    bool announced = false;
    std::uint64_t startUs = 0;
    bool reportInput = false;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    double pointerX = 0;
    double pointerY = 0;
};

std::uint32_t currentColour(const Window& w) {
    if (w.colours.size() < 2 || w.periodMs <= 0) return w.colours.front();
    const std::uint64_t step = (monotonicMicroseconds() - w.startUs) / (std::uint64_t(w.periodMs) * 1000u);
    return w.colours[step % w.colours.size()];
}

void writeStamp(std::uint32_t* p, std::uint64_t t) {
    for (int k = 0; k < 8; ++k) {
        const std::uint32_t g = std::uint32_t(t >> (56 - 8 * k)) & 0xffu;
        const std::uint32_t px = 0xff000000u | (g << 16) | (g << 8) | g;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) p[y * kWidth + k * 16 + x] = px;
    }
}

void draw(Window& w);

void shown(void*, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    std::printf("mapped\n");
    std::fflush(stdout);
}
const wl_callback_listener kShownListener = {shown};

void frameDone(void* data, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    draw(*static_cast<Window*>(data));
}
const wl_callback_listener kFrameListener = {frameDone};

void draw(Window& w) {
    int i = 0;
    while (i < kBuffers && w.busy[i]) ++i;
    if (i == kBuffers) i = 0;  // paced by frame callbacks, so a free buffer is always there
    const std::uint32_t colour = 0xff000000u | currentColour(w);
    const bool repaint = w.painted[i] != colour;
    if (repaint) {
        for (int p = 0; p < kWidth * kHeight; ++p) w.pixels[i][p] = colour;
        w.painted[i] = colour;
    }
    if (w.stamp) writeStamp(w.pixels[i], monotonicMicroseconds());
    wl_surface_attach(w.surface, w.buffers[i], 0, 0);
    wl_surface_damage_buffer(w.surface, 0, 0, kWidth, repaint || !w.stamp ? kHeight : 16);
    w.busy[i] = true;
    const bool animates = w.stamp || (w.colours.size() > 1 && w.periodMs > 0);
    if (animates) {
        wl_callback* callback = wl_surface_frame(w.surface);
        wl_callback_add_listener(callback, &kFrameListener, &w);
    }
    if (!w.announced) {
        wl_callback_add_listener(wl_surface_frame(w.surface), &kShownListener, &w);
        w.announced = true;
    }
    wl_surface_commit(w.surface);
}

void bufferRelease(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }
const wl_buffer_listener kBufferListener = {bufferRelease};

void wmPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmListener = {wmPing};

void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto& w = *static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!w.configured) {
        w.configured = true;
        draw(w);
    } else {
        // The acknowledgement takes effect with a commit; without one the compositor waits for
        // it (sway up to 200 ms) before it shows the window where it placed it.
        wl_surface_commit(w.surface);
    }
}
const xdg_surface_listener kSurfaceListener = {surfaceConfigure};

void toplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void toplevelClose(void*, xdg_toplevel*) { g_quit = true; }
const xdg_toplevel_listener kToplevelListener = {toplevelConfigure, toplevelClose};

void pointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    auto& w = *static_cast<Window*>(data);
    w.pointerX = wl_fixed_to_double(x);
    w.pointerY = wl_fixed_to_double(y);
}
void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto& w = *static_cast<Window*>(data);
    w.pointerX = wl_fixed_to_double(x);
    w.pointerY = wl_fixed_to_double(y);
}
void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
    const auto& w = *static_cast<Window*>(data);
    if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
    std::printf("pressed %d %d\n", int(w.pointerX), int(w.pointerY));
    std::fflush(stdout);
}
void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
const wl_pointer_listener kPointerListener = {pointerEnter, pointerLeave, pointerMotion, pointerButton, pointerAxis};

void keyboardKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void keyboardKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    std::printf("key %u\n", key);
    std::fflush(stdout);
}
void keyboardModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
const wl_keyboard_listener kKeyboardListener = {keyboardKeymap, keyboardEnter, keyboardLeave, keyboardKey, keyboardModifiers};

void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto& w = *static_cast<Window*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !w.pointer) {
        w.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(w.pointer, &kPointerListener, &w);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !w.keyboard) {
        w.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(w.keyboard, &kKeyboardListener, &w);
    }
}
const wl_seat_listener kSeatListener = {seatCapabilities};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& w = *static_cast<Window*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        w.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        w.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && w.reportInput && !w.seat) {
        w.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(w.seat, &kSeatListener, &w);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        w.wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(w.wmBase, &kWmListener, &w);
    }
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {global, globalRemove};

}  // namespace

int main(int argc, char** argv) {
    Window w;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stamp") {
            w.stamp = true;
        } else if (arg == "--report-input") {
            w.reportInput = true;
        } else if (arg == "--period" && i + 1 < argc) {
            w.periodMs = std::atoi(argv[++i]);
        } else if (arg == "--colours" && i + 1 < argc) {
            std::string list = argv[++i];
            for (std::size_t at = 0; at <= list.size();) {
                std::size_t end = list.find(',', at);
                if (end == std::string::npos) end = list.size();
                w.colours.push_back(std::uint32_t(std::strtoul(list.substr(at, end - at).c_str(), nullptr, 16)) & 0xffffffu);
                at = end + 1;
            }
        } else {
            std::fprintf(stderr,
                         "usage: wayland_test_window [--colours RRGGBB,...] [--period MS] [--stamp] [--report-input]\n");
            return 2;
        }
    }
    if (w.colours.empty()) w.colours.push_back(0xe0c020);

    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_test_window: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &w);
    wl_display_roundtrip(display);
    if (!w.compositor || !w.shm || !w.wmBase) {
        std::fprintf(stderr, "wayland_test_window: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }

    const std::size_t bufferBytes = std::size_t(kWidth) * kHeight * 4;
    const int fd = memfd_create("brimvo-test-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bufferBytes * kBuffers)) < 0) {
        std::perror("wayland_test_window: memfd");
        return 1;
    }
    void* memory = mmap(nullptr, bufferBytes * kBuffers, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        std::perror("wayland_test_window: mmap");
        return 1;
    }
    wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, std::int32_t(bufferBytes * kBuffers));
    for (int i = 0; i < kBuffers; ++i) {
        w.buffers[i] = wl_shm_pool_create_buffer(pool, std::int32_t(bufferBytes * i), kWidth, kHeight, kWidth * 4,
                                                 WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(w.buffers[i], &kBufferListener, &w.busy[i]);
        w.pixels[i] = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(memory) + bufferBytes * i);
    }
    w.startUs = monotonicMicroseconds();
    w.surface = wl_compositor_create_surface(w.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(w.wmBase, w.surface);
    xdg_surface_add_listener(surface, &kSurfaceListener, &w);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, &w);
    xdg_toplevel_set_app_id(toplevel, "brimvo-test-window");
    xdg_toplevel_set_title(toplevel, "Brimvo test window");
    xdg_toplevel_set_min_size(toplevel, kWidth, kHeight);
    xdg_toplevel_set_max_size(toplevel, kWidth, kHeight);
    wl_surface_commit(w.surface);
    while (!g_quit && wl_display_dispatch(display) != -1) {}
    wl_display_disconnect(display);
    return 0;
}
