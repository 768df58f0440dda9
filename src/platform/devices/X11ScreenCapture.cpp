/*
 * Captures the screen on X11: it lists displays, windows and applications, takes single images,
 * and streams frames with optional system sound. The service keeps one locked connection for
 * listings, while each stream start and each still image opens its own and hands it to a grabber.
 * A stream prepares its grabber on the caller's thread; a capture thread then grabs and delivers
 * frames at the configured pace until it is stopped or the grabber reports the end. The standard
 * service is picked once per process from the display session, with a service that only returns
 * errors where X11 capture cannot work.
 */
#include "platform/devices/X11ScreenCapture.h"

#include "platform/core/ThreadName.h"
#include "platform/devices/DisplaySession.h"
#include "platform/devices/PortalScreenCapture.h"
#include "platform/devices/PulseAudio.h"
#include "platform/devices/X11Connection.h"
#include "platform/devices/X11ScreenGrabber.h"
#include "platform/image/FramePool.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessary {

namespace {

using x11::Connection;
using x11::TopLevel;

// Outputs have to be added before startCapture(), as a running stream refuses them. A handler is
// set once and never replaced, so the capture thread can call it without holding m_lock.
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

    // The stream's own state is written only after each fallible step has succeeded, so a failed
    // start leaves it as it was and can be tried again.
    Status<DeviceError> startCapture() override {
        ScreenStreamConfiguration config;
        {
            std::lock_guard guard(m_lock);
            if (m_running) return DeviceError{DeviceErrorCode::invalidConfiguration, "stream already started"};
            // Working on a copy keeps the lock free during the slow steps below, which connect to
            // the X server and to the sound server.
            config = m_config;
        }
        if (auto v = config.check(); !v) return v;
        auto x = Connection::open();
        if (!x) return x.error();
        auto grabber = std::make_unique<X11ScreenGrabber>(std::move(*x), m_filter);
        // Preparing before the thread exists lets the caller get the error as the return value
        // instead of through the stop handler.
        if (auto p = grabber->prepare(); !p) return p;
        std::unique_ptr<AudioCapture> audio;
        if (config.capturesAudio && m_audioHandler) {
            // The monitor of the default sink carries what the machine plays, so this records
            // system sound and not a microphone.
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
        // A flag left over from an earlier stopCapture() would make the new thread return on its
        // first turn.
        m_stopRequested = false;
        m_running = true;
        if (m_frameHandler) {
            // A queueDepth of 1 still gives a pool of 2; a depth of 5 stays 5.
            m_pool = FramePool::create("screen", std::max(2, config.queueDepth));
            // The thread's closure owns the grabber and with it the X connection, so both go when
            // the thread ends. The loop in run() begins by taking m_lock, held here, so no frame
            // is grabbed before the start is complete. Without a screen output no thread is made,
            // and the grabber is dropped on return.
            m_thread = std::thread([this, g = std::shared_ptr<X11ScreenGrabber>(std::move(grabber))] { run(*g); });
        }
        return {};
    }

    // Takes the thread and the audio out under the lock but waits without it: the capture thread
    // locks m_lock on each turn, so joining under the lock would deadlock. A second call finds
    // both empty and does nothing more.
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
            // When a handler calls this, it runs on the capture thread itself, and a thread cannot
            // join itself. It is detached instead, and run() returns when it next sees
            // m_stopRequested.
            if (thread.get_id() == std::this_thread::get_id()) thread.detach();
            else thread.join();
        }
        if (audio) audio->stop();
    }

    // run() copies the settings on each turn, so new ones count from the next grab. A frame
    // already scheduled keeps its time, because the wait ends early only for a stop. Audio keeps
    // the rate and channels it was started with.
    Status<DeviceError> updateConfiguration(const ScreenStreamConfiguration& configuration) override {
        if (auto v = configuration.check(); !v) return v;
        {
            std::lock_guard guard(m_lock);
            m_config = configuration;
        }
        m_wake.notify_all();
        return {};
    }

private:
    void run(X11ScreenGrabber& grabber) {
        setCurrentThreadName(m_frameLabel);
        using Clock = std::chrono::steady_clock;
        // Due at once, so the first frame does not wait for an interval.
        auto next = Clock::now();
        ScreenSample sample;
        DeviceError why;
        for (;;) {
            ScreenStreamConfiguration config;
            {
                std::unique_lock guard(m_lock);
                // Releases the lock while sleeping, so other calls get through, and wakes before
                // the due time when a stop is requested.
                m_wake.wait_until(guard, next, [this] { return m_stopRequested; });
                if (m_stopRequested) return;
                config = m_config;
            }
            // The interval is in seconds as a floating-point number; the cast cuts it down to
            // whole clock ticks. On a nanosecond clock, 1/60 s becomes 16,666,666 ns.
            const auto interval = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(config.minimumFrameInterval.seconds()));
            const X11ScreenGrabber::Outcome outcome = grabber.grab(config, *m_pool, sample, why);
            if (outcome == X11ScreenGrabber::Outcome::ended) {
                {
                    // A stop requested during the grab wins over its error: the owner already
                    // knows the stream is ending, so the stop handler is not called.
                    std::lock_guard guard(m_lock);
                    if (m_stopRequested) return;
                }
                // Called without the lock, because the handler may call stopCapture(), which locks
                // the same non-recursive mutex.
                if (m_onStop) m_onStop(why);
                return;
            }
            if (outcome == X11ScreenGrabber::Outcome::frame) {
                m_frameHandler(sample);
                // Lets go of the frame now instead of holding it through the wait for the next
                // one.
                sample.frame = {};
            }
            // Counts from the last due time, not from now, so the time spent grabbing does not add
            // up as drift. With a 33 ms interval, a frame due at 100 and done at 110 puts the next
            // at 133. If it is done only at 150, the next is due at 150: missed frames are
            // skipped, not made up in a burst.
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

// Ranks a window: 0 for an ordinary one, -1 kept below, 3 kept above, 20 for docks, 101 for menus
// and the like, and a number far under all these for the desktop. The highest rank wins, so a dock
// that is also kept above stays at 20. Both flags are set before any return, so callers can always
// read them.
int windowLayer(Connection& x, xcb_window_t client, const TopLevel& t, bool& isDesktop, bool& hidden) {
    const auto& a = x.atoms();
    isDesktop = false;
    hidden = false;
    // Window managers leave these windows alone, so their type and state are not asked for.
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
            // Counts only while nothing has raised the window. With both states set the result is
            // 3 in either order: "above" first leaves a layer that is not 0, and "below" first
            // gives -1, which the maximum then lifts to 3.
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
        // A server that answers but lacks MIT-SHM also counts as unavailable, and madeStandard()
        // then picks the service that only returns errors.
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
        // The first primary display becomes the main one. Without a primary it is the first in the
        // list, and with no displays the ID stays unset.
        for (const auto& d : content.displays)
            if (d.isPrimary && !content.mainDisplayID) content.mainDisplayID = d.displayID;
        if (!content.mainDisplayID && !content.displays.empty()) content.mainDisplayID = content.displays.front().displayID;

        // A window manager that has exited or crashed can leave its client list on the root,
        // naming none of the windows there now: the list counts only while the manager that
        // published it still runs (its check window exists).
        std::optional<std::vector<std::uint32_t>> clientList;
        const auto check = x.cardinalList(x.root(), x.atoms().netSupportingWmCheck, XCB_ATOM_WINDOW);
        if (check && !check->empty() && x.exists((*check)[0]))
            clientList = x.cardinalList(x.root(), x.atoms().netClientList, XCB_ATOM_WINDOW);
        const int self = int(getpid());
        std::vector<TopLevel> tops = x.topLevels();
        // topLevels() goes from bottom to top, so walking it backwards lists the frontmost window
        // first.
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            const TopLevel& t = *it;
            // InputOnly windows have no pixels to capture.
            if (!t.inputOutput) continue;
            // The client list names application windows, not the decoration frames around them, so
            // the lookup needs the client. Without a valid list no window is dropped here;
            // override-redirect windows are exempt because window managers do not manage them.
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
            // Touching one display is enough; a window moved wholly outside the displays counts as
            // off screen even while it is viewable.
            for (const auto& d : content.displays) onDisplay = onDisplay || d.frame.intersects(t.rect);
            w.isOnScreen = t.viewable && !hidden && onDisplay;
            // Skipping here, before the title and owner are looked up, saves requests to the
            // server for windows that are not wanted.
            if (onScreenWindowsOnly && !w.isOnScreen) continue;
            w.title = x.title(client);
            const x11::WindowOwner o = x.owner(client);
            // A window that gives neither a process nor a class is still listed, just without an
            // application.
            if (o.processID || !o.windowClass.empty()) {
                ShareableApplication app{o.processID, o.windowClass, o.windowClass};
                w.owningApplication = app;
                // An application with several windows is added once.
                if (std::find(content.applications.begin(), content.applications.end(), app) == content.applications.end())
                    content.applications.push_back(app);
                if (o.processID == self && !content.currentProcessApplication) content.currentProcessApplication = app;
            }
            content.windows.push_back(std::move(w));
        }
        return content;
    }

    // Only checks the arguments. The stream connects to the X server in startCapture(), so an
    // unreachable server shows up there.
    Result<std::unique_ptr<ScreenStream>, DeviceError> makeStream(const ContentFilter& filter,
                                                                  const ScreenStreamConfiguration& configuration,
                                                                  ScreenStream::StopHandler onStop) override {
        if (!filter.isValid()) return DeviceError{DeviceErrorCode::invalidConfiguration, "empty content filter"};
        if (auto v = configuration.check(); !v) return v.error();
        return std::unique_ptr<ScreenStream>(new X11ScreenStream(filter, configuration, std::move(onStop)));
    }

    // Takes one frame the way a stream does, but on the caller's thread, with a connection and a
    // pool that last only for this call.
    Result<Frame, DeviceError> captureImage(const ContentFilter& filter,
                                            const ScreenStreamConfiguration& configuration) override {
        if (!filter.isValid()) return DeviceError{DeviceErrorCode::invalidConfiguration, "empty content filter"};
        if (auto v = configuration.check(); !v) return v.error();
        auto x = Connection::open();
        if (!x) return x.error();
        X11ScreenGrabber grabber(std::move(*x), filter);
        if (auto p = grabber.prepare(); !p) return p.error();
        auto pool = FramePool::create("screen.still", 1);
        ScreenSample sample;
        DeviceError why;
        switch (grabber.grab(configuration, *pool, sample, why)) {
        // The pool is local to this call, so the caller gets a clone rather than the pool's own
        // frame.
        case X11ScreenGrabber::Outcome::frame: return sample.frame.clone();
        case X11ScreenGrabber::Outcome::ended: return why;
        // A stream would simply try again at the next interval; a still image has no next turn, so
        // a skip becomes an error.
        case X11ScreenGrabber::Outcome::skip: break;
        }
        return DeviceError{DeviceErrorCode::captureFailed, "nothing to read"};
    }

private:
    // Guarded by m_lock: the one connection used for listings.
    Result<Connection*, DeviceError> connection() {
        // An xcb connection in error never recovers, so it is replaced. If opening fails, m_x
        // stays empty and the next call tries again.
        if (!m_x || xcb_connection_has_error(m_x->get())) {
            m_x.reset();
            auto x = Connection::open();
            if (!x) return x.error();
            m_x = std::move(*x);
        }
        // Good only while the caller holds m_lock, since a later call may replace the connection
        // behind this pointer.
        return m_x.get();
    }

    std::mutex m_lock;  // guards m_x
    std::unique_ptr<Connection> m_x;
};

// Repeats the error it was given on each call, so callers learn the reason and need not handle a
// missing service.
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

}  // namespace

std::shared_ptr<ScreenCaptureService> makeX11ScreenCaptureService() { return std::make_shared<X11ScreenCaptureService>(); }

namespace {

// The first call fixes the service for the process. Settings passed once it exists are ignored, so
// standard(settings) has to come before a plain standard() for the portal to receive them. On X11
// they are not used.
std::shared_ptr<ScreenCaptureService> madeStandard(Settings* settings) {
    static std::mutex lock;
    static std::shared_ptr<ScreenCaptureService> service;
    std::lock_guard guard(lock);
    if (!service) {
        switch (currentDisplaySession()) {
        case DisplaySession::wayland: {
            // Even when the portal is missing: an X11 grab through XWayland would record black.
            PortalScreenCaptureOptions options;
            options.settings = settings;
            service = makePortalScreenCaptureService(std::move(options));
            break;
        }
        case DisplaySession::x11:
        // With no session detected, X11 is still tried, and the probe below decides.
        case DisplaySession::none:
            // The probe opens the listing connection, which the service then keeps for its first
            // shareableContent().
            if (auto x11 = makeX11ScreenCaptureService(); x11->available()) service = x11;
            else service = std::make_shared<UnavailableScreenCaptureService>(x11->available().error());
            break;
        }
    }
    return service;
}

}  // namespace

std::shared_ptr<ScreenCaptureService> ScreenCaptureService::standard() { return madeStandard(nullptr); }
// Shares one service with the overload above; the settings matter only if this call creates it.
std::shared_ptr<ScreenCaptureService> ScreenCaptureService::standard(Settings& settings) { return madeStandard(&settings); }

}  // namespace tessary
