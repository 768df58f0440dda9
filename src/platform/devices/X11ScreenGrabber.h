#pragma once

// Private to the devices layer: the reading side of X11 screen capture.

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/devices/ScreenStream.h"
#include "platform/devices/X11Connection.h"
#include "platform/image/Frame.h"

#include <opencv2/core.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

namespace tessary {

class FramePool;

// Reads one filter's content from the server. Used by one thread at a time: a stream's capture
// thread, or the caller of a single picture. Scratch memory (segments, window lists, owner
// cache) is kept between frames.
class X11ScreenGrabber {
public:
    using Connection = x11::Connection;
    using ShmSegment = x11::ShmSegment;
    using TopLevel = x11::TopLevel;

    enum class Outcome { frame, skip, ended };

    X11ScreenGrabber(std::unique_ptr<Connection> x, ContentFilter filter)
        : m_x(std::move(x)), m_shm(*m_x), m_scratch(*m_x), m_filter(std::move(filter)) {}

    // Finds the window or display and asks for the events that end or move it.
    Status<DeviceError> prepare();
    // Reads the content once into a frame of `pool`, at the configured size.
    Outcome grab(const ScreenStreamConfiguration& config, FramePool& pool, ScreenSample& out, DeviceError& why);

private:
    Outcome handleEvents(DeviceError& why);

    // Takes the captured display's place on the root from the server; false when it is gone.
    bool refreshDisplayFrame();

    // The part of the root that is captured, clipped to the screen.
    Rect sourceRect(const ScreenStreamConfiguration& config) const;

    const x11::WindowOwner& ownerOf(const TopLevel& t);
    xcb_window_t clientOf(xcb_window_t frame) const;
    void forgetUnseen();
    bool isExcepted(xcb_window_t frame) const;
    bool matchesFilterApps(const TopLevel& t);

    Outcome grabDisplay(const ScreenStreamConfiguration& config, DeviceError& why);

    Outcome grabWindow(DeviceError& why);

    bool readWindow(xcb_window_t window, int x, int y, int w, int h, ShmSegment& into);

    // Copies the part of window `t` inside `region` (root coordinates) into the canvas.
    void paintWindow(const TopLevel& t, const Rect& region);

    // What lies beneath every window: the desktop picture the session published, else the
    // root window's own background (its colour or tiled picture), else the colour a compositing
    // manager fills the root with, else black.
    void paintBackground(const Rect& region);
    // The root window's own background over the whole root into m_rootBackground, read anew
    // when older than kRootBackgroundAge; false where it cannot be read (another client
    // composites the screen).
    bool readRootBackground();
    static constexpr double kRootBackgroundAge = 2.0;  // seconds
    // Where a compositing manager draws the screen and no picture is published, it fills the
    // root with one colour of its own: the colour the screen shows at a place of the root no
    // window covers (of m_tops), into m_compositorFill, read anew as the root's background is;
    // false where every place is covered.
    bool readCompositorFill();

    void drawCursor();

    // Canvas → the delivered frame: opaque, scaled to the frame (displays), or fitted into it
    // at its top-left corner (windows, whose size may change while the stream runs).
    void finish(const Frame& frame);

    struct Entry {
        xcb_window_t client = 0;
        x11::WindowOwner owner;
        unsigned seen = 0;
    };

    std::unique_ptr<Connection> m_x;
    ShmSegment m_shm;      // the canvas: what is being captured, at the server's size
    ShmSegment m_scratch;  // parts of single windows while composing
    ContentFilter m_filter;
    ShareableDisplay m_display;
    xcb_window_t m_frameWindow = 0;
    xcb_atom_t m_rootPixmapAtom = 0;
    std::unordered_map<xcb_window_t, Entry> m_owners;
    unsigned m_generation = 0;
    std::vector<TopLevel> m_tops;
    std::vector<char> m_marks;
    cv::Mat m_canvas;
    cv::Mat m_rootBackground;          // the root's own background, root-sized
    double m_rootBackgroundTime = -1;  // host time it was read (or found unreadable)
    bool m_rootBackgroundReadable = true;
    cv::Scalar m_compositorFill;
    double m_compositorFillTime = -1;
    bool m_compositorFillKnown = false;
    Rect m_canvasRect;
    double m_fitScale = 1;
    bool m_stretch = true;
};

}  // namespace tessary
