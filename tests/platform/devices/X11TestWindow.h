#pragma once

// A top-level X11 window of known colours for capture tests: four quadrants (red, green,
// blue, white from top-left, clockwise... see colourAt) painted by the server itself (each
// quadrant is a child window with a background pixel), so no drawing or expose handling is
// needed and the picture is there as soon as the window is mapped.

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tessary::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class X11TestWindow {
public:
    struct Options {
        int x = 100, y = 100, width = 400, height = 300;
        std::string title = "Test Window";
        std::string windowClass = "TessaryTestApp";
        int processID = 0;  // 0: a process that is not this one
        bool quadrants = true;
        std::uint32_t colour = 0xffff00;  // one colour when not quadrants
    };

    static constexpr std::uint32_t quadrantColours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};

    explicit X11TestWindow(Options o) : m_o(std::move(o)) {
        m_c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_c);
        const std::uint32_t values[] = {m_o.quadrants ? std::uint32_t(0) : m_o.colour};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, std::int16_t(m_o.x), std::int16_t(m_o.y),
                          std::uint16_t(m_o.width), std::uint16_t(m_o.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        if (m_o.quadrants) {
            const int hw = m_o.width / 2, hh = m_o.height / 2;
            const int xs[4] = {0, hw, 0, hw}, ys[4] = {0, 0, hh, hh};
            for (int i = 0; i < 4; ++i) {
                const xcb_window_t child = xcb_generate_id(m_c);
                const std::uint32_t v[] = {quadrantColours[i]};
                xcb_create_window(m_c, XCB_COPY_FROM_PARENT, child, m_window, std::int16_t(xs[i]), std::int16_t(ys[i]),
                                  std::uint16_t(hw), std::uint16_t(hh), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                  screen->root_visual, XCB_CW_BACK_PIXEL, v);
                xcb_map_window(m_c, child);
            }
        }
        setString("WM_NAME", XCB_ATOM_STRING, m_o.title);
        setString("_NET_WM_NAME", atom("UTF8_STRING"), m_o.title);
        const std::string cls = m_o.windowClass + '\0' + m_o.windowClass + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(cls.size()), cls.data());
        const std::uint32_t pid = std::uint32_t(m_o.processID ? m_o.processID : fakeProcessID());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(m_c, m_window);
        sync();
    }
    ~X11TestWindow() {
        close();
        xcb_disconnect(m_c);
    }
    X11TestWindow(const X11TestWindow&) = delete;
    X11TestWindow& operator=(const X11TestWindow&) = delete;

    xcb_window_t id() const { return m_window; }
    const Options& options() const { return m_o; }

    void close() {
        if (!m_window) return;
        xcb_destroy_window(m_c, m_window);
        m_window = 0;
        sync();
    }
    void moveResize(int x, int y, int w, int h) {
        const std::uint32_t v[] = {std::uint32_t(x), std::uint32_t(y), std::uint32_t(w), std::uint32_t(h)};
        xcb_configure_window(m_c, m_window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             v);
        m_o.x = x;
        m_o.y = y;
        m_o.width = w;
        m_o.height = h;
        sync();
    }
    void raise() {
        const std::uint32_t v[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, v);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    // The colour the window shows at a point of its own (window coordinates).
    Rgb colourAt(int x, int y) const {
        std::uint32_t c = m_o.colour;
        if (m_o.quadrants) c = quadrantColours[(y >= m_o.height / 2 ? 2 : 0) + (x >= m_o.width / 2 ? 1 : 0)];
        return {int(c >> 16) & 0xff, int(c >> 8) & 0xff, int(c) & 0xff};
    }

    // A process number no real process has (above the kernel's largest) and no window of another
    // test process has: tests of several processes share one display and must not find each
    // other's windows when they look for "the same application".
    static std::uint32_t fakeProcessID() {
        static std::uint32_t next = 0;
        return 0x40000000u | ((std::uint32_t(getpid()) & 0x3fffffu) << 8) | (++next & 0xffu);
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    void setString(const char* name, xcb_atom_t type, const std::string& value) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom(name), type, 8, std::uint32_t(value.size()),
                            value.data());
    }

    Options m_o;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
};

}  // namespace tessary::test
