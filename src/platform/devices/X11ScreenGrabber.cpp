/*
 * Turns an X11 screen, or a single window, into frames of a configured size. prepare() must
 * succeed first: it resolves the target and asks for the events that grab() later drains. Each
 * grab() fills a canvas of root or window pixels, blends the cursor in, then scales the canvas
 * into a pooled frame. The canvas is a view onto one shared memory segment, while a second scratch
 * segment carries the pieces painted over it. Window owners and the two background guesses are
 * cached between grabs.
 */
#include "platform/devices/X11ScreenGrabber.h"

#include "platform/devices/HostClock.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary {

using x11::Reply;

namespace {

// An application is its process; without a known process, every window of its class.
bool matchesApplication(const x11::WindowOwner& owner, const ShareableApplication& app) {
    // A known process id decides alone, so two programs sharing a window class stay apart. With
    // neither an id nor a class to compare, nothing matches.
    if (app.processID != 0) return owner.processID == app.processID;
    return !app.bundleIdentifier.empty() && owner.windowClass == app.bundleIdentifier;
}

// Callers cast the result to int, which truncates; rounding first makes a width of 799.9999, left
// by scaling, come out as 800 and not 799.
Rect integralRect(const Rect& r) {
    return {std::round(r.x()), std::round(r.y()), std::round(r.width()), std::round(r.height())};
}

}  // namespace

// Resolves the filter to a frame window or a display and selects the events handleEvents() waits
// for. Composite is demanded only where window pixmaps will be read: single windows, and displays
// filtered by application. A plain display capture works without it.
Status<DeviceError> X11ScreenGrabber::prepare() {
    if (!m_x->hasShm()) return DeviceError{DeviceErrorCode::extensionMissing, "MIT-SHM missing"};
    xcb_connection_t* c = m_x->get();
    if (m_filter.kind() == ContentFilter::Kind::window) {
        if (!m_x->redirectTopLevels()) return DeviceError{DeviceErrorCode::extensionMissing, "Composite unavailable"};
        const xcb_window_t wanted = m_filter.capturedWindow().windowID;
        for (const TopLevel& t : m_x->topLevels()) {
            // The filter may name either the outer top-level window or the client inside it. Both
            // resolve to the top-level one, since that is what gets redirected and has a pixmap to
            // read.
            if (t.frame == wanted || m_x->findClient(t.frame) == wanted) {
                m_frameWindow = t.frame;
                break;
            }
        }
        if (!m_frameWindow) return DeviceError{DeviceErrorCode::windowClosed, "window not found"};
        // Structure events include DestroyNotify, which is how handleEvents() learns that the
        // window has gone.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_frameWindow, XCB_CW_EVENT_MASK, &mask);
    } else if (m_filter.kind() == ContentFilter::Kind::display) {
        m_display = m_filter.capturedDisplay();
        if (!refreshDisplayFrame()) return DeviceError{DeviceErrorCode::displayNotFound, "display not listed"};
        if ((m_filter.includesOnly() || !m_filter.applications().empty()) && !m_x->redirectTopLevels())
            return DeviceError{DeviceErrorCode::extensionMissing, "Composite unavailable"};
        if (m_x->hasRandr())
            xcb_randr_select_input(c, m_x->root(),
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    } else {
        return DeviceError{DeviceErrorCode::invalidConfiguration, "empty content filter"};
    }
    // The event selections have no reply to wait for, so without a flush they could sit in the
    // output buffer.
    xcb_flush(c);
    return {};
}

// Outcome::skip means no frame this time but the capture goes on; Outcome::ended means it is over
// and why holds the reason. The out sample is written only when a frame is delivered.
X11ScreenGrabber::Outcome X11ScreenGrabber::grab(const ScreenStreamConfiguration& config, FramePool& pool, ScreenSample& out,
                                                 DeviceError& why) {
    if (Outcome o = handleEvents(why); o == Outcome::ended) return o;
    // Taken before the pixels are read, so the stamp does not include the time spent on composing
    // and scaling.
    const double time = hostTimeSeconds();
    Outcome o = m_filter.kind() == ContentFilter::Kind::window ? grabWindow(why) : grabDisplay(config, why);
    if (o != Outcome::frame) return o;
    // Must come before finish(), so that the cursor is scaled together with the picture.
    if (config.showsCursor) drawCursor();
    Frame frame = pool.acquire(config.width, config.height);
    if (frame.isNull()) return Outcome::skip;
    finish(frame);
    out.frame = std::move(frame);
    out.info.status = ScreenFrameStatus::complete;
    out.info.displayTime = time;
    const double scale = m_filter.pointPixelScale();
    // The content size is in points: a canvas 1600 pixels wide at scale 2 is reported as 800.
    // m_fitScale below is read only after finish(), which may replace it.
    out.info.contentRect = Rect{0, 0, m_canvasRect.width() / scale, m_canvasRect.height() / scale};
    out.info.scaleFactor = scale;
    out.info.contentScale = m_fitScale;
    return Outcome::frame;
}

// Empties the event queue without blocking. Outcome::frame here only means that the grab may go
// on.
X11ScreenGrabber::Outcome X11ScreenGrabber::handleEvents(DeviceError& why) {
    bool displaysChanged = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(m_x->get())) {
        Reply<xcb_generic_event_t> hold(ev);
        // The top bit marks events sent by another client; masking it off leaves the plain event
        // type.
        const std::uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY && reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window == m_frameWindow &&
            m_frameWindow) {
            why = {DeviceErrorCode::windowClosed, "window destroyed"};
            return Outcome::ended;
        }
        if (m_x->randrEventBase() && (type == m_x->randrEventBase() + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                      type == m_x->randrEventBase() + XCB_RANDR_NOTIFY))
            displaysChanged = true;
    }
    // Checked once after the loop, so a burst of RandR events from one mode change costs a single
    // display query.
    if (displaysChanged && m_filter.kind() == ContentFilter::Kind::display && !refreshDisplayFrame()) {
        why = {DeviceErrorCode::displayNotFound, "display disconnected"};
        return Outcome::ended;
    }
    return Outcome::frame;
}

// Looks the display up again by its id and takes over only its frame; the pixel scale stays as the
// filter gave it. False means the display is no longer listed.
bool X11ScreenGrabber::refreshDisplayFrame() {
    for (const auto& d : m_x->displays())
        if (d.displayID == m_display.displayID) {
            m_display.frame = d.frame;
            return true;
        }
    return false;
}

Rect X11ScreenGrabber::sourceRect(const ScreenStreamConfiguration& config) const {
    Rect r = m_display.frame;
    if (config.sourceRect) {
        const double s = m_display.pointPixelScale;
        Rect a = *config.sourceRect;
        // The configured rectangle is in points relative to the display. With scale 2 and a
        // display starting at x 1920, a source x of 100 and width of 400 become root x 2120 and
        // width 800. Whatever sticks out of the display is cut off.
        r = Rect{r.x() + a.x() * s, r.y() + a.y() * s, a.width() * s, a.height() * s}.intersection(m_display.frame);
    }
    // Clipped to the root as well, because the pixels are read from the root window; a display
    // wholly outside leaves an empty rectangle, which grabDisplay() skips.
    return integralRect(r.intersection(m_x->rootRect()));
}

// Asks the server about a window only the first time it is seen, then answers from the cache. Each
// call stamps the entry with the current generation, which keeps it through forgetUnseen(). The
// reference points into the cache, so it must not be held past that call.
const x11::WindowOwner& X11ScreenGrabber::ownerOf(const TopLevel& t) {
    auto it = m_owners.find(t.frame);
    if (it == m_owners.end()) {
        Entry e;
        e.client = m_x->findClient(t.frame);
        e.owner = m_x->owner(e.client);
        it = m_owners.emplace(t.frame, std::move(e)).first;
    }
    it->second.seen = m_generation;
    return it->second.owner;
}

xcb_window_t X11ScreenGrabber::clientOf(xcb_window_t frame) const {
    auto it = m_owners.find(frame);
    return it == m_owners.end() ? frame : it->second.client;
}

// Drops windows that the current pass did not look up. Run it only after ownerOf() has been called
// for the whole window list, or live entries are lost and must be queried again.
void X11ScreenGrabber::forgetUnseen() {
    for (auto it = m_owners.begin(); it != m_owners.end();)
        it = it->second.seen == m_generation ? std::next(it) : m_owners.erase(it);
}

// Relies on ownerOf() having cached this window. Before that clientOf() returns the frame itself,
// and an exception naming the client would not be found.
bool X11ScreenGrabber::isExcepted(xcb_window_t frame) const {
    const xcb_window_t client = clientOf(frame);
    for (const auto& w : m_filter.exceptedWindows())
        if (w.windowID == client || w.windowID == frame) return true;
    return false;
}

bool X11ScreenGrabber::matchesFilterApps(const TopLevel& t) {
    const x11::WindowOwner& o = ownerOf(t);
    for (const auto& app : m_filter.applications())
        if (matchesApplication(o, app)) return true;
    return false;
}

// Works in three ways: the root as it is, only the chosen applications over black, or the root
// with some applications painted away. Excluded windows are not simply left out, since the root
// read already contains them; their areas are rebuilt from the background and the remaining
// windows.
X11ScreenGrabber::Outcome X11ScreenGrabber::grabDisplay(const ScreenStreamConfiguration& config, DeviceError& why) {
    m_canvasRect = sourceRect(config);
    if (m_canvasRect.width() < 1 || m_canvasRect.height() < 1) return Outcome::skip;
    const int w = int(m_canvasRect.width()), h = int(m_canvasRect.height());
    // The canvas does not own its pixels. It is dropped before the segment may be resized, so that
    // no failed path leaves it pointing at old memory.
    m_canvas = cv::Mat();
    const bool compose = m_filter.includesOnly();
    const bool exclude = !compose && !m_filter.applications().empty();
    if (compose) {
        // Only the chosen applications' windows, over black.
        if (!m_shm.ensure(std::size_t(w) * std::size_t(h) * 4)) return Outcome::skip;
        std::memset(m_shm.data(), 0, std::size_t(w) * std::size_t(h) * 4);
    } else if (!m_shm.read(m_x->root(), int(m_canvasRect.x()), int(m_canvasRect.y()), w, h)) {
        return Outcome::skip;
    }
    m_canvas = cv::Mat(h, w, CV_8UC4, m_shm.data(), std::size_t(w) * 4);
    if (compose || exclude) {
        ++m_generation;
        m_tops = m_x->topLevels();
        m_marks.assign(m_tops.size(), 0);
        bool anyOwned = false;
        for (std::size_t i = 0; i < m_tops.size(); ++i) {
            // Has to run before isExcepted(), since it fills the owner cache that the exception
            // test reads.
            const bool matches = matchesFilterApps(m_tops[i]);
            anyOwned = anyOwned || matches;
            // An exception reverses the application's rule: when composing, a window of an
            // application not chosen is added; when excluding, a chosen application's window stays
            // visible.
            const bool excepted = isExcepted(m_tops[i].frame);
            // compose: 1 = painted; exclude: 1 = hidden.
            m_marks[i] = compose ? (matches || excepted) : (matches && !excepted);
        }
        forgetUnseen();
        if (compose) {
            // Windows that are hidden or minimised still count as owned, so the capture ends only
            // when the application has none in the list. Excepted windows alone do not keep it
            // going.
            if (!anyOwned) {
                why = {DeviceErrorCode::applicationQuit, "no window of the application is left"};
                return Outcome::ended;
            }
            // Painted in list order, so a later window covers an earlier one.
            for (std::size_t i = 0; i < m_tops.size(); ++i)
                if (m_marks[i]) paintWindow(m_tops[i], m_canvasRect);
        } else {
            for (std::size_t i = 0; i < m_tops.size(); ++i) {
                if (!m_marks[i] || !m_tops[i].viewable) continue;
                // Only the part under a hidden window is rebuilt; pixels elsewhere stay as read
                // from the root. Other hidden windows are marked too, so they are not painted back
                // into an overlap.
                const Rect region = m_tops[i].rect.intersection(m_canvasRect);
                if (region.isEmpty()) continue;
                paintBackground(region);
                for (std::size_t j = 0; j < m_tops.size(); ++j)
                    if (!m_marks[j]) paintWindow(m_tops[j], region);
            }
        }
    }
    // The smaller ratio is reported: a 1920x1080 canvas for a 1280x800 frame gives min(0.667,
    // 0.741) = 0.667. m_stretch makes finish() fill the whole frame regardless.
    m_fitScale = std::min(double(config.width) / w, double(config.height) / h);
    m_stretch = true;
    return Outcome::frame;
}

X11ScreenGrabber::Outcome X11ScreenGrabber::grabWindow(DeviceError& why) {
    TopLevel t;
    t.frame = m_frameWindow;
    if (!m_x->describe(t)) {
        why = {DeviceErrorCode::windowClosed, "window gone"};
        return Outcome::ended;
    }
    // An unmapped window has no pixmap to name, but it may be mapped again, so this is a skip and
    // not the end.
    if (!t.viewable) return Outcome::skip;
    const int w = int(t.rect.width()), h = int(t.rect.height());
    if (!readWindow(m_frameWindow, 0, 0, w, h, m_shm)) return Outcome::skip;
    m_canvasRect = t.rect;
    m_canvas = cv::Mat(h, w, CV_8UC4, m_shm.data(), std::size_t(w) * 4);
    m_fitScale = 1;
    m_stretch = false;
    return Outcome::frame;
}

// Reads from the window's own Composite pixmap, so windows lying over it do not show. The pixmap
// is named anew for each read, because the server allocates another one when the window is resized
// or mapped again. x and y are relative to the window.
bool X11ScreenGrabber::readWindow(xcb_window_t window, int x, int y, int w, int h, ShmSegment& into) {
    xcb_connection_t* c = m_x->get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    Reply<xcb_generic_error_t> err(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
    if (err) return false;
    const bool ok = into.read(pixmap, x, y, w, h);
    xcb_free_pixmap(c, pixmap);
    return ok;
}

void X11ScreenGrabber::paintWindow(const TopLevel& t, const Rect& region) {
    if (!t.viewable || !t.inputOutput) return;
    const Rect part = integralRect(t.rect.intersection(region));
    if (part.isEmpty()) return;
    const int w = int(part.width()), h = int(part.height());
    // Reads into m_scratch, never m_shm, whose memory is the canvas being painted.
    if (!readWindow(t.frame, int(part.x() - t.rect.x()), int(part.y() - t.rect.y()), w, h, m_scratch)) return;
    cv::Mat src(h, w, CV_8UC4, m_scratch.data(), std::size_t(w) * 4);
    src.copyTo(m_canvas(cv::Rect(int(part.x() - m_canvasRect.x()), int(part.y() - m_canvasRect.y()), w, h)));
}

// Tries the sources from best to crudest: the published root pixmap, the picture from
// readRootBackground(), one sampled colour, and finally black.
void X11ScreenGrabber::paintBackground(const Rect& region) {
    const Rect part = integralRect(region.intersection(m_canvasRect));
    if (part.isEmpty()) return;
    const int w = int(part.width()), h = int(part.height());
    cv::Mat dst = m_canvas(cv::Rect(int(part.x() - m_canvasRect.x()), int(part.y() - m_canvasRect.y()), w, h));
    if (!m_rootPixmapAtom) {
        xcb_connection_t* c = m_x->get();
        // The 13 is the length of the name. The zero before it creates the atom if it does not
        // exist yet.
        Reply<xcb_intern_atom_reply_t> a(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_XROOTPMAP_ID"), nullptr));
        m_rootPixmapAtom = a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    if (m_rootPixmapAtom != XCB_ATOM_NONE) {
        auto pm = m_x->cardinalList(m_x->root(), m_rootPixmapAtom, XCB_ATOM_PIXMAP);
        if (pm && !pm->empty() && m_scratch.read(xcb_drawable_t((*pm)[0]), int(part.x()), int(part.y()), w, h)) {
            cv::Mat(h, w, CV_8UC4, m_scratch.data(), std::size_t(w) * 4).copyTo(dst);
            return;
        }
    }
    // The cached picture starts at the root's origin, so root coordinates index it directly. The
    // size test guards against a root that has grown since it was taken.
    if (readRootBackground() && m_rootBackground.cols >= int(part.maxX()) && m_rootBackground.rows >= int(part.maxY())) {
        m_rootBackground(cv::Rect(int(part.x()), int(part.y()), w, h)).copyTo(dst);
        return;
    }
    dst.setTo(readCompositorFill() ? m_compositorFill : cv::Scalar(0, 0, 0, 255));
}

// Finds one root pixel that no visible window covers and takes its colour for the whole
// background. It needs m_tops from the current grab. A failure is remembered as long as a success,
// which avoids repeating the search for each region.
bool X11ScreenGrabber::readCompositorFill() {
    const double now = hostTimeSeconds();
    if (m_compositorFillTime >= 0 && now - m_compositorFillTime < kRootBackgroundAge) return m_compositorFillKnown;
    m_compositorFillTime = now;
    m_compositorFillKnown = false;
    // The places tried lie on a grid over the root, row by row from its top left corner.
    const Rect root = m_x->rootRect();
    constexpr int kSteps = 8;
    for (int gy = 0; gy <= kSteps; ++gy)
        for (int gx = 0; gx <= kSteps; ++gx) {
            // Nine steps each way, 81 places. On a root 1920 wide, gx 1 gives x 240, and gx 8
            // gives 1920, pulled back to 1919 to stay inside.
            const Point p{std::min(root.maxX() - 1, root.x() + std::floor(root.width() * gx / kSteps)),
                          std::min(root.maxY() - 1, root.y() + std::floor(root.height() * gy / kSteps))};
            const bool covered = std::any_of(m_tops.begin(), m_tops.end(), [&](const TopLevel& t) {
                return t.viewable && t.inputOutput && t.rect.contains(p);
            });
            if (covered) continue;
            if (!m_scratch.read(m_x->root(), int(p.x), int(p.y), 1, 1)) return false;
            const auto* px = static_cast<const std::uint8_t*>(m_scratch.data());
            m_compositorFill = cv::Scalar(px[0], px[1], px[2], 255);
            m_compositorFillKnown = true;
            return true;
        }
    return false;
}

bool X11ScreenGrabber::readRootBackground() {
    const double now = hostTimeSeconds();
    if (m_rootBackgroundTime >= 0 && now - m_rootBackgroundTime < kRootBackgroundAge) return m_rootBackgroundReadable;
    m_rootBackgroundTime = now;
    m_rootBackgroundReadable = false;
    // Without a published picture the root shows its background (a colour set with xsetroot,
    // a tiled picture), which no request reads. A window of ours whose background is its
    // parent's, the root's, draws exactly that; redirected by hand, nothing shows it on screen
    // and its pixmap holds the picture. It takes no input for the blink it is mapped, and goes
    // at once. A compositing manager that redirects the root's windows itself refuses (then
    // the session's published picture is all there is).
    xcb_connection_t* c = m_x->get();
    const Rect rootRect = m_x->rootRect();
    const int w = int(rootRect.width()), h = int(rootRect.height());
    if (!m_x->hasComposite() || w < 1 || h < 1) return false;
    const xcb_window_t window = xcb_generate_id(c);
    // The second value is override-redirect, which keeps a window manager from framing or placing
    // the window.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_x->root(), 0, 0, std::uint16_t(w), std::uint16_t(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    // Redirection comes before mapping, so the window never appears on screen. Waiting for the
    // check also tells whether the server refused.
    Reply<xcb_generic_error_t> refused(
        xcb_request_check(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_MANUAL)));
    if (!refused) {
        if (m_x->hasXfixes()) {
            // An empty input region lets clicks pass through to whatever lies below.
            const xcb_xfixes_region_t nothing = xcb_generate_id(c);
            xcb_xfixes_create_region(c, nothing, 0, nullptr);
            xcb_xfixes_set_window_shape_region(c, window, XCB_SHAPE_SK_INPUT, 0, 0, nothing);
            xcb_xfixes_destroy_region(c, nothing);
        }
        xcb_map_window(c, window);
        // A width and height of zero clear the whole window, which paints it with the inherited
        // background.
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        // The window must already be redirected and mapped, or it has no pixmap to name.
        Reply<xcb_generic_error_t> unnamed(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
        if (!unnamed) {
            if (m_scratch.read(pixmap, 0, 0, w, h)) {
                cv::Mat(h, w, CV_8UC4, m_scratch.data(), std::size_t(w) * 4).copyTo(m_rootBackground);
                m_rootBackgroundReadable = true;
            }
            xcb_free_pixmap(c, pixmap);
        }
    }
    // Reached on refusal as well, since the window was created before the redirect was tried.
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return m_rootBackgroundReadable;
}

void X11ScreenGrabber::drawCursor() {
    if (!m_x->hasXfixes()) return;
    xcb_connection_t* c = m_x->get();
    Reply<xcb_xfixes_get_cursor_image_reply_t> r(xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!r) return;
    const std::uint32_t* px = xcb_xfixes_get_cursor_image_cursor_image(r.get());
    // The reported position is that of the hotspot in root coordinates; taking off the hotspot
    // offset and the canvas origin gives the image's top left corner, which may be negative.
    const int x0 = int(r->x - r->xhot - m_canvasRect.x()), y0 = int(r->y - r->yhot - m_canvasRect.y());
    for (int y = 0; y < r->height; ++y) {
        const int cy = y0 + y;
        if (cy < 0 || cy >= m_canvas.rows) continue;
        for (int x = 0; x < r->width; ++x) {
            const int cx = x0 + x;
            if (cx < 0 || cx >= m_canvas.cols) continue;
            const std::uint32_t p = px[y * r->width + x];  // premultiplied ARGB
            const std::uint32_t a = p >> 24;
            if (!a) continue;
            std::uint8_t* d = m_canvas.ptr<std::uint8_t>(cy) + cx * 4;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t s = (p >> (8 * k)) & 0xff;
                // The colour is already multiplied by alpha, so only the canvas part is weighted.
                // With s 100, alpha 128 and a canvas value of 200: 100 + 200 * 127 / 255 = 199.
                // The canvas alpha is left to finish().
                d[k] = std::uint8_t(std::min<std::uint32_t>(255, s + d[k] * (255 - a) / 255));
            }
        }
    }
}

// Copies or scales the canvas into the frame and forces alpha to 255, since neither the zeroed
// canvas nor X11 pixels need carry a usable one.
void X11ScreenGrabber::finish(const Frame& frame) {
    cv::Mat dst = frameMat(frame);
    const cv::Scalar opaque(0, 0, 0, 255);
    if (m_canvas.cols == dst.cols && m_canvas.rows == dst.rows) {
        cv::bitwise_or(m_canvas, opaque, dst);
        m_fitScale = 1;
        return;
    }
    cv::bitwise_or(m_canvas, opaque, m_canvas);
    if (m_stretch) {
        cv::resize(m_canvas, dst, dst.size(), 0, 0, cv::INTER_AREA);
        return;
    }
    // Windows are shrunk to fit but never enlarged, keeping their proportions. A 1000x500 window
    // in an 800x800 frame gets s = min(1, 0.8, 1.6) = 0.8 and fills 800x400 at the top left; the
    // rest stays black.
    const double s = std::min(1.0, std::min(double(dst.cols) / m_canvas.cols, double(dst.rows) / m_canvas.rows));
    // The lower bound of 1 keeps a very thin window from rounding to an empty size, which
    // cv::resize rejects.
    const int w = std::max(1, int(std::lround(m_canvas.cols * s))), h = std::max(1, int(std::lround(m_canvas.rows * s)));
    dst.setTo(opaque);
    cv::Mat target = dst(cv::Rect(0, 0, std::min(w, dst.cols), std::min(h, dst.rows)));
    if (s == 1.0) m_canvas(cv::Rect(0, 0, target.cols, target.rows)).copyTo(target);
    else cv::resize(m_canvas, target, target.size(), 0, 0, cv::INTER_AREA);
    m_fitScale = s;
}

}  // namespace tessary
