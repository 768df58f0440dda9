// A pointer device on the session's seat, for the tests that click and drag in Wayland windows:
// the test session's headless seat has none, so no client is given a pointer. It adds a virtual
// pointer (zwlr_virtual_pointer_manager_v1) and moves and presses it as told, one command a
// line on standard input, until it is killed or its input ends:
//
//   move X Y WIDTH HEIGHT   the pointer to (X, Y) of a layout WIDTH × HEIGHT (the compositor's
//                           whole layout, from its top-left corner)
//   press | release         the left button
//
// Prints "ready" on standard output once the compositor has the device, and "done" after each
// command once the compositor has it (so the next command comes after it).
//
//   wayland_test_pointer
#include <wayland-client.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The two requests used of wlr-virtual-pointer-unstable-v1 (version 1), declared here: the
// protocol's description is not among the system's packages. Only request 0 of the manager,
// create_virtual_pointer(seat, new id), is sent; the pointer's own requests are listed so the
// object is complete, in their protocol order.
// (libwayland's tables are not const-qualified.)
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
extern const wl_interface kVirtualPointer;
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualPointer};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kVirtualPointer = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};
const wl_message kManagerRequests[] = {{"create_virtual_pointer", "?on", kCreateTypes}};
const wl_interface kManager = {"zwlr_virtual_pointer_manager_v1", 1, 1, kManagerRequests, 0, nullptr};

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g.seat)
        g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, kManager.name) == 0)
        g.manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManager, 1));
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {global, globalRemove};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_test_pointer: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &g);
    wl_display_roundtrip(display);
    if (!g.manager) {
        std::fprintf(stderr, "wayland_test_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    wl_proxy* pointer = wl_proxy_marshal_constructor(g.manager, 0, &kVirtualPointer, g.seat, nullptr);
    if (!pointer || wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "wayland_test_pointer: the virtual pointer was refused\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::uint32_t(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
    };
    constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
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
            const std::string command = line.substr(0, end);
            unsigned x = 0, y = 0, width = 0, height = 0;
            if (std::sscanf(command.c_str(), "move %u %u %u %u", &x, &y, &width, &height) == 4)
                wl_proxy_marshal(pointer, 1, now(), x, y, width, height);  // motion_absolute
            else if (command == "press" || command == "release")
                wl_proxy_marshal(pointer, 2, now(), kLeftButton, command == "press" ? 1u : 0u);  // button
            else continue;
            wl_proxy_marshal(pointer, 4);  // frame
            wl_display_roundtrip(display);
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
    wl_display_disconnect(display);
    return 0;
}
