#include "platform/devices/X11ScreenCapture.h"

#include "platform/devices/HostClock.h"
#include "platform/devices/PulseAudio.h"
#include "platform/core/ThreadName.h"
#include "platform/devices/X11Connection.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"
#include "platform/log/Log.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tessary {

namespace {

using x11::Connection;
using x11::Reply;
using x11::ShmSegment;
using x11::TopLevel;

// An application is its process; without a known process, every window of its class.
bool matchesApplication(const x11::WindowOwner& owner, const ShareableApplication& app) {
    if (app.processID != 0) return owner.processID == app.processID;
    return !app.bundleIdentifier.empty() && owner.windowClass == app.bundleIdentifier;
}

Rect integralRect(const Rect& r) {
    return {std::round(r.x()), std::round(r.y()), std::round(r.width()), std::round(r.height())};
}

Status<DeviceError> validate(const ScreenStreamConfiguration& c) {
    if (c.width < 1 || c.height < 1 || c.width > 16384 || c.height > 16384 || c.minimumFrameInterval.value <= 0 ||
        c.minimumFrameInterval.timescale <= 0)
        return DeviceError{DeviceErrorCode::invalidConfiguration, "size or frame interval out of range"};
    if (c.capturesAudio && (c.sampleRate <= 0 || c.channelCount <= 0))
        return DeviceError{DeviceErrorCode::invalidConfiguration, "audio format out of range"};
    return {};
}

// Reads one filter's content from the server. Used by one thread at a time: a stream's capture
// thread, or the caller of a single picture. Scratch memory (segments, window lists, owner
// cache) is kept between frames.
class Grabber {
public:
    enum class Outcome { frame, skip, ended };

    Grabber(std::unique_ptr<Connection> x, ContentFilter filter)
        : m_x(std::move(x)), m_shm(*m_x), m_scratch(*m_x), m_filter(std::move(filter)) {}

    Status<DeviceError> prepare() {
        if (!m_x->hasShm()) return DeviceError{DeviceErrorCode::extensionMissing, "MIT-SHM missing"};
        xcb_connection_t* c = m_x->get();
        if (m_filter.kind() == ContentFilter::Kind::window) {
            if (!m_x->redirectTopLevels()) return DeviceError{DeviceErrorCode::extensionMissing, "Composite unavailable"};
            const xcb_window_t wanted = m_filter.capturedWindow().windowID;
            for (const TopLevel& t : m_x->topLevels()) {
                if (t.frame == wanted || m_x->findClient(t.frame) == wanted) {
                    m_frameWindow = t.frame;
                    break;
                }
            }
            if (!m_frameWindow) return DeviceError{DeviceErrorCode::windowClosed, "window not found"};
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
        xcb_flush(c);
        return {};
    }

    Outcome grab(const ScreenStreamConfiguration& config, FramePool& pool, ScreenSample& out, DeviceError& why) {
        if (Outcome o = handleEvents(why); o == Outcome::ended) return o;
        const double time = hostTimeSeconds();
        Outcome o = m_filter.kind() == ContentFilter::Kind::window ? grabWindow(why) : grabDisplay(config, why);
        if (o != Outcome::frame) return o;
        if (config.showsCursor) drawCursor();
        Frame frame = pool.acquire(config.width, config.height);
        if (frame.isNull()) return Outcome::skip;
        finish(frame);
        out.frame = std::move(frame);
        out.info.status = ScreenFrameStatus::complete;
        out.info.displayTime = time;
        const double scale = m_filter.pointPixelScale();
        out.info.contentRect = Rect{0, 0, m_canvasRect.width() / scale, m_canvasRect.height() / scale};
        out.info.scaleFactor = scale;
        out.info.contentScale = m_fitScale;
        return Outcome::frame;
    }

private:
    Outcome handleEvents(DeviceError& why) {
        bool displaysChanged = false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(m_x->get())) {
            Reply<xcb_generic_event_t> hold(ev);
            const std::uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window == m_frameWindow && m_frameWindow) {
                why = {DeviceErrorCode::windowClosed, "window destroyed"};
                return Outcome::ended;
            }
            if (m_x->randrEventBase() && (type == m_x->randrEventBase() + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                          type == m_x->randrEventBase() + XCB_RANDR_NOTIFY))
                displaysChanged = true;
        }
        if (displaysChanged && m_filter.kind() == ContentFilter::Kind::display && !refreshDisplayFrame()) {
            why = {DeviceErrorCode::displayNotFound, "display disconnected"};
            return Outcome::ended;
        }
        return Outcome::frame;
    }

    // Takes the captured display's place on the root from the server; false when it is gone.
    bool refreshDisplayFrame() {
        for (const auto& d : m_x->displays())
            if (d.displayID == m_display.displayID) {
                m_display.frame = d.frame;
                return true;
            }
        return false;
    }

    // The part of the root that is captured, clipped to the screen.
    Rect sourceRect(const ScreenStreamConfiguration& config) const {
        Rect r = m_display.frame;
        if (config.sourceRect) {
            const double s = m_display.pointPixelScale;
            Rect a = *config.sourceRect;
            r = Rect{r.x() + a.x() * s, r.y() + a.y() * s, a.width() * s, a.height() * s}.intersection(m_display.frame);
        }
        return integralRect(r.intersection(m_x->rootRect()));
    }

    const x11::WindowOwner& ownerOf(const TopLevel& t) {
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
    xcb_window_t clientOf(xcb_window_t frame) const {
        auto it = m_owners.find(frame);
        return it == m_owners.end() ? frame : it->second.client;
    }
    void forgetUnseen() {
        for (auto it = m_owners.begin(); it != m_owners.end();)
            it = it->second.seen == m_generation ? std::next(it) : m_owners.erase(it);
    }
    bool isExcepted(xcb_window_t frame) const {
        const xcb_window_t client = clientOf(frame);
        for (const auto& w : m_filter.exceptedWindows())
            if (w.windowID == client || w.windowID == frame) return true;
        return false;
    }
    bool matchesFilterApps(const TopLevel& t) {
        const x11::WindowOwner& o = ownerOf(t);
        for (const auto& app : m_filter.applications())
            if (matchesApplication(o, app)) return true;
        return false;
    }

    Outcome grabDisplay(const ScreenStreamConfiguration& config, DeviceError& why) {
        m_canvasRect = sourceRect(config);
        if (m_canvasRect.width() < 1 || m_canvasRect.height() < 1) return Outcome::skip;
        const int w = int(m_canvasRect.width()), h = int(m_canvasRect.height());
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
                const bool matches = matchesFilterApps(m_tops[i]);
                anyOwned = anyOwned || matches;
                const bool excepted = isExcepted(m_tops[i].frame);
                // compose: 1 = painted; exclude: 1 = hidden.
                m_marks[i] = compose ? (matches || excepted) : (matches && !excepted);
            }
            forgetUnseen();
            if (compose) {
                if (!anyOwned) {
                    why = {DeviceErrorCode::applicationQuit, "no window of the application is left"};
                    return Outcome::ended;
                }
                for (std::size_t i = 0; i < m_tops.size(); ++i)
                    if (m_marks[i]) paintWindow(m_tops[i], m_canvasRect);
            } else {
                for (std::size_t i = 0; i < m_tops.size(); ++i) {
                    if (!m_marks[i] || !m_tops[i].viewable) continue;
                    const Rect region = m_tops[i].rect.intersection(m_canvasRect);
                    if (region.isEmpty()) continue;
                    paintBackground(region);
                    for (std::size_t j = 0; j < m_tops.size(); ++j)
                        if (!m_marks[j]) paintWindow(m_tops[j], region);
                }
            }
        }
        m_fitScale = std::min(double(config.width) / w, double(config.height) / h);
        m_stretch = true;
        return Outcome::frame;
    }

    Outcome grabWindow(DeviceError& why) {
        TopLevel t;
        t.frame = m_frameWindow;
        if (!m_x->describe(t)) {
            why = {DeviceErrorCode::windowClosed, "window gone"};
            return Outcome::ended;
        }
        if (!t.viewable) return Outcome::skip;
        const int w = int(t.rect.width()), h = int(t.rect.height());
        if (!readWindow(m_frameWindow, 0, 0, w, h, m_shm)) return Outcome::skip;
        m_canvasRect = t.rect;
        m_canvas = cv::Mat(h, w, CV_8UC4, m_shm.data(), std::size_t(w) * 4);
        m_fitScale = 1;
        m_stretch = false;
        return Outcome::frame;
    }


    bool readWindow(xcb_window_t window, int x, int y, int w, int h, ShmSegment& into) {
        xcb_connection_t* c = m_x->get();
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        Reply<xcb_generic_error_t> err(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
        if (err) return false;
        const bool ok = into.read(pixmap, x, y, w, h);
        xcb_free_pixmap(c, pixmap);
        return ok;
    }

    // Copies the part of window `t` inside `region` (root coordinates) into the canvas.
    void paintWindow(const TopLevel& t, const Rect& region) {
        if (!t.viewable || !t.inputOutput) return;
        const Rect part = integralRect(t.rect.intersection(region));
        if (part.isEmpty()) return;
        const int w = int(part.width()), h = int(part.height());
        if (!readWindow(t.frame, int(part.x() - t.rect.x()), int(part.y() - t.rect.y()), w, h, m_scratch)) return;
        cv::Mat src(h, w, CV_8UC4, m_scratch.data(), std::size_t(w) * 4);
        src.copyTo(m_canvas(cv::Rect(int(part.x() - m_canvasRect.x()), int(part.y() - m_canvasRect.y()), w, h)));
    }

    // What lies beneath every window: the desktop picture the session published, else black.
    void paintBackground(const Rect& region) {
        const Rect part = integralRect(region.intersection(m_canvasRect));
        if (part.isEmpty()) return;
        const int w = int(part.width()), h = int(part.height());
        cv::Mat dst = m_canvas(cv::Rect(int(part.x() - m_canvasRect.x()), int(part.y() - m_canvasRect.y()), w, h));
        if (!m_rootPixmapAtom) {
            xcb_connection_t* c = m_x->get();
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
        dst.setTo(cv::Scalar(0, 0, 0, 255));
    }

    void drawCursor() {
        if (!m_x->hasXfixes()) return;
        xcb_connection_t* c = m_x->get();
        Reply<xcb_xfixes_get_cursor_image_reply_t> r(
            xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
        if (!r) return;
        const std::uint32_t* px = xcb_xfixes_get_cursor_image_cursor_image(r.get());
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
                    d[k] = std::uint8_t(std::min<std::uint32_t>(255, s + d[k] * (255 - a) / 255));
                }
            }
        }
    }

    // Canvas → the delivered frame: opaque, scaled to the frame (displays), or fitted into it
    // at its top-left corner (windows, whose size may change while the stream runs).
    void finish(const Frame& frame) {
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
        const double s = std::min(1.0, std::min(double(dst.cols) / m_canvas.cols, double(dst.rows) / m_canvas.rows));
        const int w = std::max(1, int(std::lround(m_canvas.cols * s))), h = std::max(1, int(std::lround(m_canvas.rows * s)));
        dst.setTo(opaque);
        cv::Mat target = dst(cv::Rect(0, 0, std::min(w, dst.cols), std::min(h, dst.rows)));
        if (s == 1.0)
            m_canvas(cv::Rect(0, 0, target.cols, target.rows)).copyTo(target);
        else
            cv::resize(m_canvas, target, target.size(), 0, 0, cv::INTER_AREA);
        m_fitScale = s;
    }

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
    Rect m_canvasRect;
    double m_fitScale = 1;
    bool m_stretch = true;
};

class X11ScreenStream final : public ScreenStream {
public:
    X11ScreenStream(ContentFilter filter, ScreenStreamConfiguration config, StopHandler onStop)
        : m_filter(std::move(filter)), m_config(config), m_onStop(std::move(onStop)) {}
    ~X11ScreenStream() override { stopCapture(); }

    Status<DeviceError> addScreenOutput(FrameHandler handler, std::string queueLabel) override {
        std::lock_guard guard(m_lock);
        if (m_frameHandler || m_running) return DeviceError{DeviceErrorCode::invalidConfiguration, "screen output exists"};
        m_frameHandler = std::move(handler);
        m_frameLabel = std::move(queueLabel);
        return {};
    }
    Status<DeviceError> addAudioOutput(AudioHandler handler, std::string queueLabel) override {
        std::lock_guard guard(m_lock);
        if (m_audioHandler || m_running) return DeviceError{DeviceErrorCode::invalidConfiguration, "audio output exists"};
        m_audioHandler = std::move(handler);
        m_audioLabel = std::move(queueLabel);
        return {};
    }

    Status<DeviceError> startCapture() override {
        ScreenStreamConfiguration config;
        {
            std::lock_guard guard(m_lock);
            if (m_running) return DeviceError{DeviceErrorCode::invalidConfiguration, "stream already started"};
            config = m_config;
        }
        if (auto v = validate(config); !v) return v;
        auto x = Connection::open();
        if (!x) return x.error();
        auto grabber = std::make_unique<Grabber>(std::move(*x), m_filter);
        if (auto p = grabber->prepare(); !p) return p;
        std::unique_ptr<AudioCapture> audio;
        if (config.capturesAudio && m_audioHandler) {
            auto monitor = pulse::defaultSinkMonitor();
            if (!monitor) return monitor.error();
            AudioCapture::Options o;
            o.source = *monitor;
            o.sampleRate = config.sampleRate;
            o.channelCount = config.channelCount;
            o.threadLabel = m_audioLabel;
            auto started = AudioCapture::start(o, m_audioHandler);
            if (!started) return started.error();
            audio = std::move(*started);
        }
        std::lock_guard guard(m_lock);
        m_audio = std::move(audio);
        m_stopRequested = false;
        m_running = true;
        if (m_frameHandler) {
            m_pool = FramePool::create("screen", std::max(2, config.queueDepth));
            m_thread = std::thread([this, g = std::shared_ptr<Grabber>(std::move(grabber))] { run(*g); });
        }
        return {};
    }

    void stopCapture() override {
        std::thread thread;
        std::unique_ptr<AudioCapture> audio;
        {
            std::lock_guard guard(m_lock);
            m_stopRequested = true;
            m_running = false;
            thread = std::move(m_thread);
            audio = std::move(m_audio);
        }
        m_wake.notify_all();
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
        if (audio) audio->stop();
    }

    Status<DeviceError> updateConfiguration(const ScreenStreamConfiguration& configuration) override {
        if (auto v = validate(configuration); !v) return v;
        {
            std::lock_guard guard(m_lock);
            m_config = configuration;
        }
        m_wake.notify_all();
        return {};
    }

private:
    void run(Grabber& grabber) {
        setCurrentThreadName(m_frameLabel);
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        ScreenSample sample;
        DeviceError why;
        for (;;) {
            ScreenStreamConfiguration config;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait_until(guard, next, [this] { return m_stopRequested; });
                if (m_stopRequested) return;
                config = m_config;
            }
            const auto interval = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(config.minimumFrameInterval.seconds()));
            const Grabber::Outcome outcome = grabber.grab(config, *m_pool, sample, why);
            if (outcome == Grabber::Outcome::ended) {
                {
                    std::lock_guard guard(m_lock);
                    if (m_stopRequested) return;
                }
                if (m_onStop) m_onStop(why);
                return;
            }
            if (outcome == Grabber::Outcome::frame) {
                m_frameHandler(sample);
                sample.frame = {};
            }
            next += interval;
            const auto now = Clock::now();
            if (next < now) next = now;
        }
    }

    const ContentFilter m_filter;
    std::mutex m_lock;  // guards m_config, m_running, m_stopRequested, m_thread, m_audio and the handlers
    std::condition_variable m_wake;
    ScreenStreamConfiguration m_config;
    StopHandler m_onStop;
    FrameHandler m_frameHandler;
    AudioHandler m_audioHandler;
    std::string m_frameLabel = "app.tessary.screen";
    std::string m_audioLabel = "app.tessary.systemaudio";
    bool m_running = false;
    bool m_stopRequested = false;
    std::thread m_thread;
    std::unique_ptr<AudioCapture> m_audio;
    std::shared_ptr<FramePool> m_pool;  // touched only by the capture thread once it runs
};

int windowLayer(Connection& x, xcb_window_t client, const TopLevel& t, bool& isDesktop, bool& hidden) {
    const auto& a = x.atoms();
    isDesktop = false;
    hidden = false;
    if (t.overrideRedirect) return 101;
    int layer = 0;
    if (auto types = x.cardinalList(client, a.netWmWindowType, XCB_ATOM_ATOM)) {
        for (std::uint32_t type : *types) {
            if (type == a.typeDesktop) {
                isDesktop = true;
                return -2147483000;
            }
            if (type == a.typeDock) layer = std::max(layer, 20);
            if (type == a.typeMenu || type == a.typePopupMenu || type == a.typeDropdownMenu || type == a.typeTooltip ||
                type == a.typeNotification || type == a.typeSplash)
                layer = std::max(layer, 101);
        }
    }
    if (auto states = x.cardinalList(client, a.netWmState, XCB_ATOM_ATOM)) {
        for (std::uint32_t s : *states) {
            if (s == a.netWmStateAbove) layer = std::max(layer, 3);
            if (s == a.netWmStateBelow && layer == 0) layer = -1;
            if (s == a.netWmStateHidden) hidden = true;
        }
    }
    return layer;
}

class X11ScreenCaptureService final : public ScreenCaptureService {
public:
    Status<DeviceError> available() override {
        std::lock_guard guard(m_lock);
        auto x = connection();
        if (!x) return x.error();
        if (!(*x)->hasShm()) return DeviceError{DeviceErrorCode::extensionMissing, "MIT-SHM missing"};
        return {};
    }

    Result<ShareableContent, DeviceError> shareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly) override {
        std::lock_guard guard(m_lock);
        auto xr = connection();
        if (!xr) return xr.error();
        Connection& x = **xr;
        ShareableContent content;
        content.displays = x.displays();
        for (const auto& d : content.displays)
            if (d.isPrimary && !content.mainDisplayID) content.mainDisplayID = d.displayID;
        if (!content.mainDisplayID && !content.displays.empty()) content.mainDisplayID = content.displays.front().displayID;

        const auto clientList = x.cardinalList(x.root(), x.atoms().netClientList, XCB_ATOM_WINDOW);
        const int self = int(getpid());
        std::vector<TopLevel> tops = x.topLevels();
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            const TopLevel& t = *it;
            if (!t.inputOutput) continue;
            const xcb_window_t client = x.findClient(t.frame);
            if (clientList && !t.overrideRedirect &&
                std::find(clientList->begin(), clientList->end(), client) == clientList->end())
                continue;
            bool isDesktop = false, hidden = false;
            ShareableWindow w;
            w.windowID = client;
            w.windowLayer = windowLayer(x, client, t, isDesktop, hidden);
            if (isDesktop && excludeDesktopWindows) continue;
            w.frame = t.rect;
            bool onDisplay = false;
            for (const auto& d : content.displays) onDisplay = onDisplay || d.frame.intersects(t.rect);
            w.isOnScreen = t.viewable && !hidden && onDisplay;
            if (onScreenWindowsOnly && !w.isOnScreen) continue;
            w.title = x.title(client);
            const x11::WindowOwner o = x.owner(client);
            if (o.processID || !o.windowClass.empty()) {
                ShareableApplication app{o.processID, o.windowClass, o.windowClass};
                w.owningApplication = app;
                if (std::find(content.applications.begin(), content.applications.end(), app) == content.applications.end())
                    content.applications.push_back(app);
                if (o.processID == self && !content.currentProcessApplication) content.currentProcessApplication = app;
            }
            content.windows.push_back(std::move(w));
        }
        return content;
    }

    Result<std::unique_ptr<ScreenStream>, DeviceError> makeStream(const ContentFilter& filter,
                                                                  const ScreenStreamConfiguration& configuration,
                                                                  ScreenStream::StopHandler onStop) override {
        if (!filter.isValid()) return DeviceError{DeviceErrorCode::invalidConfiguration, "empty content filter"};
        if (auto v = validate(configuration); !v) return v.error();
        return std::unique_ptr<ScreenStream>(new X11ScreenStream(filter, configuration, std::move(onStop)));
    }

    Result<Frame, DeviceError> captureImage(const ContentFilter& filter,
                                            const ScreenStreamConfiguration& configuration) override {
        if (!filter.isValid()) return DeviceError{DeviceErrorCode::invalidConfiguration, "empty content filter"};
        if (auto v = validate(configuration); !v) return v.error();
        auto x = Connection::open();
        if (!x) return x.error();
        Grabber grabber(std::move(*x), filter);
        if (auto p = grabber.prepare(); !p) return p.error();
        auto pool = FramePool::create("screen.still", 1);
        ScreenSample sample;
        DeviceError why;
        switch (grabber.grab(configuration, *pool, sample, why)) {
        case Grabber::Outcome::frame: return sample.frame.clone();
        case Grabber::Outcome::ended: return why;
        case Grabber::Outcome::skip: break;
        }
        return DeviceError{DeviceErrorCode::captureFailed, "nothing to read"};
    }

private:
    // Guarded by m_lock: the one connection used for listings.
    Result<Connection*, DeviceError> connection() {
        if (!m_x || xcb_connection_has_error(m_x->get())) {
            m_x.reset();
            auto x = Connection::open();
            if (!x) return x.error();
            m_x = std::move(*x);
        }
        return m_x.get();
    }

    std::mutex m_lock;  // guards m_x
    std::unique_ptr<Connection> m_x;
};

class UnavailableScreenCaptureService final : public ScreenCaptureService {
public:
    explicit UnavailableScreenCaptureService(DeviceError why) : m_why(std::move(why)) {}
    Status<DeviceError> available() override { return m_why; }
    Result<ShareableContent, DeviceError> shareableContent(bool, bool) override { return m_why; }
    Result<std::unique_ptr<ScreenStream>, DeviceError> makeStream(const ContentFilter&, const ScreenStreamConfiguration&,
                                                                  ScreenStream::StopHandler) override {
        return m_why;
    }
    Result<Frame, DeviceError> captureImage(const ContentFilter&, const ScreenStreamConfiguration&) override {
        return m_why;
    }

private:
    DeviceError m_why;
};

} // namespace

std::shared_ptr<ScreenCaptureService> makeX11ScreenCaptureService() {
    return std::make_shared<X11ScreenCaptureService>();
}

std::shared_ptr<ScreenCaptureService> ScreenCaptureService::standard() {
    static std::mutex lock;
    static std::shared_ptr<ScreenCaptureService> service;
    std::lock_guard guard(lock);
    if (!service) {
        auto x11 = makeX11ScreenCaptureService();
        if (auto ok = x11->available())
            service = x11;
        else
            service = std::make_shared<UnavailableScreenCaptureService>(ok.error());
    }
    return service;
}

} // namespace tessary
