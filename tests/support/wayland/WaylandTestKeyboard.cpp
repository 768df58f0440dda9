// A keyboard on the test session's seat that stays, as a person's does, for the tests that type
// into windows. A keyboard that comes for each key typed (wtype) makes sway 1.7 hand the keys to
// the window it focuses as a whole, over a surface given the keyboard by a click (an XWayland
// override-redirect window). It adds a virtual keyboard (zwp_virtual_keyboard_manager_v1) with
// the US layout once, and types as told, one command a line on standard input, until it is
// killed or its input ends:
//
//   key NAME          presses and releases the key (Escape, Tab, space, Return or a letter)
//   ctrl NAME         the same with Control held
//
// Prints "ready" on standard output once the compositor has the device, and "done" after each
// command once the compositor has it.
//
//   wayland_test_keyboard
#include "SeatDevice.h"

#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The requests used of virtual-keyboard-unstable-v1 (version 1), declared here: the protocol's
// description is not among the system's packages. Listed in their protocol order.
// (libwayland's tables are not const-qualified.)
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
extern const wl_interface kVirtualKeyboard;
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualKeyboard};
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kVirtualKeyboard = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr};
const wl_message kManagerRequests[] = {{"create_virtual_keyboard", "on", kCreateTypes}};
const wl_interface kManager = {"zwp_virtual_keyboard_manager_v1", 1, 1, kManagerRequests, 0, nullptr};

// The evdev code of a key by its name, 0 for one not known.
std::uint32_t codeOf(const std::string& name) {
    static const struct {
        const char* name;
        std::uint32_t code;
    } named[] = {{"Escape", 1}, {"Tab", 15}, {"Return", 28}, {"space", 57}};
    for (const auto& n : named)
        if (name == n.name) return n.code;
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const std::uint32_t firsts[] = {16, 30, 44};
    if (name.size() == 1)
        for (int r = 0; r < 3; ++r)
            if (const char* at = std::strchr(rows[r], name[0])) return firsts[r] + std::uint32_t(at - rows[r]);
    return 0;
}

}  // namespace

int main() {
    seat_device::Globals g;
    wl_display* display = seat_device::connect(g, kManager, "wayland_test_keyboard");
    if (!display) return 1;
    // The US layout, sent once as a keymap file.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (!text) {
        std::fprintf(stderr, "wayland_test_keyboard: no keymap\n");
        return 1;
    }
    const std::uint32_t control = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) {
        std::fprintf(stderr, "wayland_test_keyboard: the keymap cannot be written\n");
        return 1;
    }
    wl_proxy* keyboard = wl_proxy_marshal_constructor(g.manager, 0, &kVirtualKeyboard, g.seat, nullptr);
    wl_proxy_marshal(keyboard, 0, std::uint32_t(XKB_KEYMAP_FORMAT_TEXT_V1), fd, std::uint32_t(size));  // keymap
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "wayland_test_keyboard: the virtual keyboard was refused\n");
        return 1;
    }
    close(fd);
    seat_device::serve(display, [&](const std::string& command) {
        const std::size_t space = command.find(' ');
        const std::string verb = command.substr(0, space);
        const std::uint32_t code = space == std::string::npos ? 0 : codeOf(command.substr(space + 1));
        if (code == 0 || (verb != "key" && verb != "ctrl")) return false;
        const bool held = verb == "ctrl";
        if (held) wl_proxy_marshal(keyboard, 2, control, 0u, 0u, 0u);  // modifiers
        wl_proxy_marshal(keyboard, 1, seat_device::now(), code, 1u);   // pressed
        wl_proxy_marshal(keyboard, 1, seat_device::now(), code, 0u);   // released
        if (held) wl_proxy_marshal(keyboard, 2, 0u, 0u, 0u, 0u);
        return true;
    });
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    std::free(text);
    wl_display_disconnect(display);
    return 0;
}
