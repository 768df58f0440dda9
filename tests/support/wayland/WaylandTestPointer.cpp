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
#include "SeatDevice.h"

#include <cstdint>
#include <cstdio>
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

}  // namespace

int main() {
    seat_device::Globals g;
    wl_display* display = seat_device::connect(g, kManager, "wayland_test_pointer");
    if (!display) return 1;
    wl_proxy* pointer = wl_proxy_marshal_constructor(g.manager, 0, &kVirtualPointer, g.seat, nullptr);
    if (!pointer || wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "wayland_test_pointer: the virtual pointer was refused\n");
        return 1;
    }
    constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
    seat_device::serve(display, [&](const std::string& command) {
        unsigned x = 0, y = 0, width = 0, height = 0;
        if (std::sscanf(command.c_str(), "move %u %u %u %u", &x, &y, &width, &height) == 4)
            wl_proxy_marshal(pointer, 1, seat_device::now(), x, y, width, height);  // motion_absolute
        else if (command == "press" || command == "release")
            wl_proxy_marshal(pointer, 2, seat_device::now(), kLeftButton, command == "press" ? 1u : 0u);  // button
        else return false;
        wl_proxy_marshal(pointer, 4);  // frame
        return true;
    });
    wl_display_disconnect(display);
    return 0;
}
