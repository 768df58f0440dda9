#pragma once
// What the test session's virtual input devices (wayland_test_pointer, wayland_test_keyboard)
// share: the seat and the device manager bound from the registry, the clock their events carry,
// and the loop that carries out one command a line from standard input and prints "done" once
// the compositor has it.
#include <wayland-client.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace seat_device {

struct Globals {
    const wl_interface* managerInterface = nullptr;
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

inline void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g.seat)
        g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, g.managerInterface->name) == 0)
        g.manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, g.managerInterface, 1));
}
inline void globalRemove(void*, wl_registry*, std::uint32_t) {}
inline const wl_registry_listener kRegistryListener = {global, globalRemove};

// The session's display with the seat and `manager` bound, or null (said on standard error).
inline wl_display* connect(Globals& g, const wl_interface& manager, const char* program) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: no Wayland display\n", program);
        return nullptr;
    }
    g.managerInterface = &manager;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &g);
    wl_display_roundtrip(display);
    if (!g.manager || !g.seat) {
        std::fprintf(stderr, "%s: the compositor offers no %s\n", program, manager.name);
        wl_display_disconnect(display);
        return nullptr;
    }
    return display;
}

// Milliseconds of the monotonic clock, as input events carry them.
inline std::uint32_t now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint32_t(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
}

// Prints "ready", then hands each line of standard input to `perform`, which sends its requests
// and answers whether the line was a command; each command is followed by "done" once the
// compositor has it. Returns when the input or the display ends.
template <class Perform>
void serve(wl_display* display, Perform&& perform) {
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    for (;;) {
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) break;
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) == -1) break;
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
        if (!(fds[1].revents & (POLLIN | POLLHUP))) continue;
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, std::size_t(n));
        for (std::size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
            if (!perform(line.substr(0, end))) continue;
            wl_display_roundtrip(display);
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
}

}  // namespace seat_device
