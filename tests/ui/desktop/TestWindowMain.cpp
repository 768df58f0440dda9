// A plain window of another process for the desktop-mode tests: one solid colour, a title, a
// class, its process id and a small icon, until it is killed.
//   desktop_test_window <title> <class> <x> <y> <width> <height> <rrggbb>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Waits for the server's reply, one round trip per call. The 0 asks the server to create the name
// if it does not exist yet. A failed request gives no reply and so XCB_ATOM_NONE; the reply
// belongs to the caller, and free accepts null.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                                                       nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name and seven arguments make 8. Exit code 2 means wrong usage, 1 means no X
    // connection.
    if (argc != 8) return 2;
    const std::string title = argv[1], cls = argv[2];
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    const std::uint32_t rgb = std::uint32_t(std::strtoul(argv[7], nullptr, 16));

    // A null name takes the display from DISPLAY. xcb_connect returns an object even on failure,
    // so only the error check tells.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The values must stand in the order of their mask bits, background pixel before event mask.
    // The colour is used as a raw pixel value, which fits a true-colour visual laid out as rrggbb.
    const std::uint32_t values[] = {rgb, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x), std::int16_t(y), std::uint16_t(w),
                      std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::uint32_t(title.size()),
                        title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                        std::uint32_t(title.size()), title.data());
    // WM_CLASS holds two strings, instance and class, each ended by a null byte: "demo" gives 10
    // bytes. size() counts the nulls, where strlen would stop at the first.
    const std::string wmClass = cls + '\0' + cls + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(wmClass.size()), wmClass.data());
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // A 16 × 16 icon in the window's colour with a white border.
    std::vector<std::uint32_t> icon{16, 16};
    // The icon data is width, height, then the pixels row by row as ARGB, so rows form the outer
    // loop: 2 + 256 = 258 items. The top byte 0xff makes each pixel opaque.
    for (int iy = 0; iy < 16; ++iy)
        for (int ix = 0; ix < 16; ++ix)
            icon.push_back(ix == 0 || iy == 0 || ix == 15 || iy == 15 ? 0xffffffffu : 0xff000000u | rgb);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                        std::uint32_t(icon.size()), icon.data());
    // Ask the window manager to keep the place we give.
    std::uint32_t hints[18] = {};
    hints[0] = 1 | 2;  // USPosition | USSize
    hints[1] = std::uint32_t(x);
    hints[2] = std::uint32_t(y);
    hints[3] = std::uint32_t(w);
    hints[4] = std::uint32_t(h);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);

    // Mapped only after the properties are set, so that the window manager finds them when it
    // first handles the window.
    xcb_map_window(c, window);
    xcb_flush(c);
    // Null means the connection broke, which ends the loop.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client and is masked off.
        if ((event->response_type & 0x7f) == XCB_EXPOSE) {
            // Zero width and height reach to the window's far edges. The first 0 asks for no new
            // Expose events; otherwise each clear would cause the next.
            xcb_clear_area(c, 0, window, 0, 0, 0, 0);
            xcb_flush(c);
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
