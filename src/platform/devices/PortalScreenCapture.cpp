#include "platform/devices/PortalScreenCapture.h"

#include "platform/devices/PipeWireNodeWatch.h"
#include "platform/devices/PipeWireScreenStream.h"
#include "platform/devices/PipeWireServer.h"
#include "platform/devices/PointerState.h"
#include "platform/devices/ScreenBufferCopy.h"
#include "platform/devices/ScreenCastPortal.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace tessary {

namespace {

constexpr const char* kRestoreTokenKey = "screenCastRestoreToken";
// How long a still picture waits for the compositor's picture: long enough for any busy
// machine; only a still screen whose one picture went to another client sends none at all.
constexpr auto kStillPictureWait = std::chrono::seconds(20);
// How long choosing again waits for the closed session's cast to go: a back-end that keeps it
// (a capture it still waits for) is not waited for longer.
constexpr auto kCastGoneWait = std::chrono::seconds(10);

// The pointer as the portal's streams last reported it. There is no button state on Wayland.
class PortalPointer final : public PointerState {
public:
    void update(Point location) {
        std::lock_guard guard(m_lock);
        m_location = location;
    }
    std::optional<PointerReading> read() override {
        std::lock_guard guard(m_lock);
        if (!m_location) return std::nullopt;
        return PointerReading{*m_location, false};
    }
    // The stream's cursor bitmaps are not told apart by shape.
    SystemCursorKind cursorKind() override { return SystemCursorKind::unknown; }

private:
    std::mutex m_lock;  // guards m_location
    std::optional<Point> m_location;
};

class PortalScreenCaptureService final : public ScreenCaptureService {
public:
    explicit PortalScreenCaptureService(PortalScreenCaptureOptions options)
        : m_portal(options.bus),
          m_loadToken(std::move(options.loadRestoreToken)),
          m_saveToken(std::move(options.saveRestoreToken)),
          m_pointer(std::make_shared<PortalPointer>()) {
        std::function<std::string()> load;
        std::function<void(const std::string&)> save;
        if (Settings* settings = options.settings) {
            load = [settings] { return settings->string(kRestoreTokenKey).value_or(std::string()); };
            save = [settings](const std::string& token) { settings->setString(kRestoreTokenKey, token); };
        } else {
            auto kept = std::make_shared<std::string>();  // used under m_lock
            load = [kept] { return *kept; };
            save = [kept](const std::string& token) { *kept = token; };
        }
        if (!m_loadToken) m_loadToken = std::move(load);
        if (!m_saveToken) m_saveToken = std::move(save);
    }

    Status<DeviceError> available() override {
        auto offer = this->offer();
        if (!offer) return offer.error();
        return {};
    }

    ScreenCaptureAbilities abilities() override {
        ScreenCaptureAbilities a;
        a.choosesInPicker = true;
        a.reportsClicks = false;
        a.hidesOwnWindows = false;
        auto offer = this->offer();
        a.capturesWindows = offer && ScreenCastPortal::offersWindows(offer->sourceTypes);
        a.reportsPointer = offer && (offer->cursorModes & ScreenCastPortal::metadata);
        return a;
    }

    std::shared_ptr<PointerState> pointer() override { return m_pointer; }

    bool answersAtOnce() const override { return false; }

    void chooseAgain() override {
        std::lock_guard guard(m_lock);
        // With PipeWire gone no choice can be read: the open session tells through the portal
        // here, and the next choice asks PipeWire itself before the portal. A session from
        // before PipeWire came back tells of the old server: only one that is gone now counts.
        m_unanswered = closeAndWaitForTheCast();
        if (m_unanswered && m_unanswered->code == DeviceErrorCode::pipeWireUnavailable && !pipeWireServerGone())
            m_unanswered.reset();
        // The kept picture stays: the same display chosen again starts from it (see ensureChosen).
        m_chosen.reset();
        {
            std::lock_guard foundGuard(m_foundLock);
            m_found.reset();
        }
        m_saveToken(std::string());
    }

    // Under its own lock: m_lock is held across the portal's calls.
    void place(std::uint32_t displayID, const Rect& frame) override {
        std::lock_guard guard(m_foundLock);
        m_found = Found{displayID, frame};
    }

    // Not under m_lock: the call it ends holds it.
    void interrupt(bool interrupted) override {
        {
            std::lock_guard guard(m_still->lock);
            m_still->interrupted = interrupted;
            m_still->changed.notify_all();
        }
        m_portal.interrupt(interrupted);
    }

    Result<ShareableContent, DeviceError> shareableContent(bool, bool) override {
        std::lock_guard guard(m_lock);
        auto chosen = ensureChosen();
        if (!chosen) return chosen.error();
        ShareableDisplay display;
        display.displayID = chosen->node;
        // Its title in the studio: the portal does not name outputs or windows.
        display.name = chosen->sourceType == ScreenCastPortal::window ? "Chosen window" : "Chosen display";
        display.frame = chosen->frame;
        display.placed = chosen->placed;
        // What the application found by looking outweighs a place the portal may only claim. The
        // portal gives a scaled output's size in its pixels (a turned one's perhaps as its panel's
        // mode lies), the desktop in its own units.
        if (const auto found = foundFrame(*chosen)) {
            display.frame = *found;
            display.placed = true;
            display.pointPixelScale = ShareableDisplay::pixelScale(chosen->frame.size, found->size);
        }
        display.isPrimary = true;
        ShareableContent content;
        content.displays.push_back(display);
        content.mainDisplayID = display.displayID;
        return content;
    }

    Result<std::unique_ptr<ScreenStream>, DeviceError> makeStream(const ContentFilter& filter,
                                                                  const ScreenStreamConfiguration& configuration,
                                                                  ScreenStream::StopHandler onStop) override {
        return makePipeWireStream(filter, configuration, std::move(onStop), true);
    }

    // `live`: a stream others may take stills from while it runs (a still's own is not).
    Result<std::unique_ptr<ScreenStream>, DeviceError> makePipeWireStream(const ContentFilter& filter,
                                                                          const ScreenStreamConfiguration& configuration,
                                                                          ScreenStream::StopHandler onStop, bool live) {
        if (!filter.isValid()) return DeviceError{DeviceErrorCode::invalidConfiguration, "empty content filter"};
        std::lock_guard guard(m_lock);
        auto chosen = ensureChosen();
        if (!chosen) return chosen.error();
        PipeWireScreenSource source;
        source.node = chosen->node;
        source.frame = frameOf(*chosen, filter);
        source.openRemote = [this] { return m_portal.openPipeWireRemote(); };
        if (!m_kept) m_kept = std::make_shared<KeptScreenPicture>();
        source.kept = m_kept;
        if (chosen->cursorMode == ScreenCastPortal::metadata)
            source.onPointer = [pointer = m_pointer](Point p) { pointer->update(p); };
        if (live) {
            source.onRunning = [state = m_still, node = source.node](bool running) {
                std::lock_guard guard(state->lock);
                LiveSource& l = state->live[node];
                l.streams += running ? 1 : -1;
                if (l.streams <= 0) state->live.erase(node);
                state->changed.notify_all();
            };
            source.onPicture = [state = m_still, node = source.node](const Frame& picture) {
                std::lock_guard guard(state->lock);
                auto it = state->live.find(node);
                if (it == state->live.end()) return;
                it->second.newest = picture;
                state->changed.notify_all();
            };
        }
        // Sharing that ended takes the session's node with it: the next stream asks the portal
        // again (silently, with the restore token, where it allows). PipeWire gone leaves the
        // session: the next stream's remote fails at once and says so, where asking the portal
        // again would wait on a back-end that lost its PipeWire too.
        auto ended = [closed = m_sessionClosed, onStop = std::move(onStop)](const DeviceError& e) {
            if (e.code == DeviceErrorCode::sharingEnded) closed->store(true);
            if (onStop) onStop(e);
        };
        return std::unique_ptr<ScreenStream>(new PipeWireScreenStream(std::move(source), configuration, std::move(ended)));
    }

    Result<Frame, DeviceError> captureImage(const ContentFilter& filter,
                                            const ScreenStreamConfiguration& configuration) override {
        if (auto v = configuration.check(); !v) return v.error();
        std::uint32_t node = 0;
        Rect frame;
        {
            std::lock_guard guard(m_lock);
            auto chosen = ensureChosen();
            if (!chosen) return chosen.error();
            node = chosen->node;
            frame = frameOf(*chosen, filter);
        }
        // While a stream of the source runs, the still is its newest picture: a still screen's
        // cast sends its one picture once, and a still reading the cast beside the stream could
        // take it, leaving the stream (started before it) without any.
        {
            std::unique_lock guard(m_still->lock);
            if (m_still->live.count(node)) {
                m_still->changed.wait_for(guard, kStillPictureWait, [&] {
                    auto it = m_still->live.find(node);
                    return it == m_still->live.end() || !it->second.newest.isNull() || m_still->interrupted;
                });
                auto it = m_still->live.find(node);
                if (it != m_still->live.end() && !it->second.newest.isNull()) {
                    const Frame newest = it->second.newest;
                    guard.unlock();
                    return scaledStill(newest, frame, configuration);
                }
                if (m_still->interrupted || it != m_still->live.end())
                    return DeviceError{DeviceErrorCode::captureFailed, "no picture from the running screen cast"};
            }
        }
        return stillOfItsOwn(filter, configuration);
    }

    // `picture` (the whole source, upright) at the configuration's size and area.
    static Result<Frame, DeviceError> scaledStill(const Frame& picture, const Rect& frame,
                                                  const ScreenStreamConfiguration& configuration) {
        ScreenBuffer buffer;
        buffer.data = picture.data();
        buffer.width = picture.width();
        buffer.height = picture.height();
        buffer.stride = picture.stride();
        if (configuration.sourceRect && frame.width() > 0 && frame.height() > 0) {
            const Rect& a = *configuration.sourceRect;
            buffer.area = Rect{a.x() / frame.width(), a.y() / frame.height(), a.width() / frame.width(),
                               a.height() / frame.height()};
        }
        Frame still = Frame::allocate(configuration.width, configuration.height);
        ScreenBufferCopy copier;
        if (still.isNull() || !copier.copy(buffer, still))
            return DeviceError{DeviceErrorCode::captureFailed, "the running screen cast's picture could not be scaled"};
        return still;
    }

    // A still from a stream of its own, when none of the source runs.
    Result<Frame, DeviceError> stillOfItsOwn(const ContentFilter& filter, const ScreenStreamConfiguration& configuration) {
        // The picture, or why none will come; under m_still->lock.
        struct Still {
            std::optional<Frame> frame;
            std::optional<DeviceError> ended;
        };
        auto still = std::make_shared<Still>();
        auto made = makePipeWireStream(
            filter, configuration,
            [state = m_still, still](const DeviceError& e) {
                std::lock_guard guard(state->lock);
                if (!still->ended) still->ended = e;
                state->changed.notify_all();
            },
            false);
        if (!made) return made.error();
        std::unique_ptr<ScreenStream> stream = std::move(*made);
        if (auto s = stream->addScreenOutput(
                [state = m_still, still](const ScreenSample& sample) {
                    std::lock_guard guard(state->lock);
                    if (still->frame) return;
                    still->frame = sample.frame.clone();
                    state->changed.notify_all();
                },
                "app.tessary.screen.still");
            !s)
            return s.error();
        if (auto s = stream->startCapture(); !s) return s.error();
        // The compositor sends the screen as it is once its cast starts, then only what changes,
        // and a stream of a still screen starts from the picture the last one kept. That one
        // picture may come late on a busy machine: leaving before it would lose it for every
        // later stream too. So the wait is long; it ends at once when the stream ends or the
        // service is interrupted.
        std::optional<Frame> frame;
        std::optional<DeviceError> ended;
        bool interrupted = false;
        {
            std::unique_lock guard(m_still->lock);
            m_still->changed.wait_for(guard, kStillPictureWait,
                                      [&] { return still->frame || still->ended || m_still->interrupted; });
            frame = std::move(still->frame);
            ended = still->ended;
            interrupted = m_still->interrupted;
        }
        stream->stopCapture();
        if (frame) return *std::move(frame);
        if (ended) return *ended;
        return DeviceError{DeviceErrorCode::captureFailed,
                           interrupted ? "interrupted before a picture came" : "no picture from the screen cast"};
    }

private:
    // Under m_lock. Closes the open session and waits until its cast's node is gone (or the
    // service is interrupted, or kCastGoneWait passed): a back-end that runs the old cast beside
    // the next one can fail both (xdg-desktop-portal-wlr 0.7 crashes). Returns pipeWireUnavailable
    // when the session's PipeWire could not be reached.
    std::optional<DeviceError> closeAndWaitForTheCast() {
        std::unique_ptr<PipeWireNodeWatch> watch;
        std::optional<DeviceError> pipeWireGone;
        auto gone = std::make_shared<bool>(false);  // under m_still->lock
        if (m_chosen && m_portal.isOpen() && !m_sessionClosed->load()) {
            if (auto remote = m_portal.openPipeWireRemote()) {
                auto opened = PipeWireNodeWatch::open(*remote, m_chosen->node, [state = m_still, gone] {
                    std::lock_guard guard(state->lock);
                    *gone = true;
                    state->changed.notify_all();
                });
                if (opened) watch = std::move(*opened);
            } else if (remote.error().code == DeviceErrorCode::pipeWireUnavailable) {
                pipeWireGone = remote.error();
            }
        }
        m_portal.close();
        if (!watch) return pipeWireGone;
        {
            std::unique_lock guard(m_still->lock);
            m_still->changed.wait_for(guard, kCastGoneWait, [&] { return *gone || m_still->interrupted; });
        }
        watch.reset();
        return pipeWireGone;
    }

    // Whether `frame` may be where the chosen display lies on the desktop: its size, or its
    // shape where the output is scaled (the portal gives a scaled output's size in its pixels),
    // either way round where it is turned (perhaps as its panel's mode lies).
    static bool fits(const Rect& frame, const ScreenCastPortal::Chosen& chosen) {
        const Size& a = frame.size;
        const auto alike = [&](const Size& b) {
            return std::abs(a.width * b.height - a.height * b.width) <= std::max(a.width, a.height);
        };
        return a.width > 0 && a.height > 0 && (alike(chosen.frame.size) || alike(chosen.frame.size.transposed()));
    }
    // Where the application found the chosen display lies; none when it was not found.
    std::optional<Rect> foundFrame(const ScreenCastPortal::Chosen& chosen) {
        std::lock_guard guard(m_foundLock);
        if (!m_found || m_found->node != chosen.node || !fits(m_found->frame, chosen)) return std::nullopt;
        return m_found->frame;
    }
    // The frame the areas and pointer places of the chosen source are given in: the desktop's,
    // as the caller placed the display, or as it was found.
    Rect frameOf(const ScreenCastPortal::Chosen& chosen, const ContentFilter& filter) {
        const ShareableDisplay& asked = filter.capturedDisplay();
        if (asked.displayID == chosen.node && asked.placed && fits(asked.frame, chosen)) return asked.frame;
        if (const auto found = foundFrame(chosen)) return *found;
        return chosen.frame.width() > 0 ? chosen.frame : asked.frame;
    }

    // Whether two choices are the same display: the portal gives a new node to each cast and
    // names no output, but no two displays lie on the same place of the desktop.
    static bool isSameDisplay(const ScreenCastPortal::Chosen& a, const ScreenCastPortal::Chosen& b) {
        return a.sourceType == ScreenCastPortal::monitor && b.sourceType == ScreenCastPortal::monitor && a.placed &&
               b.placed && a.frame == b.frame;
    }

    Result<ScreenCastPortal::Offer, DeviceError> offer() {
        std::lock_guard guard(m_offerLock);
        if (!m_offer) {
            auto offer = m_portal.offer();
            if (!offer) return offer.error();
            m_offer = *offer;
        }
        return *m_offer;
    }

    // Under m_lock. The source the user chose, asking the portal (and perhaps the user) when
    // no session is open.
    Result<ScreenCastPortal::Chosen, DeviceError> ensureChosen() {
        if (m_chosen && m_portal.isOpen() && !m_sessionClosed->load()) {
            // A choice whose PipeWire went away can no longer be read: said, not handed on to a
            // stream that would never get a picture.
            auto gone = pipeWireServerGone();
            if (!gone) return *m_chosen;
            m_chosen.reset();
            m_portal.close();
            m_unanswered = gone;
            return *gone;
        }
        m_chosen.reset();
        // A picker the person refused, a back-end that failed, or PipeWire gone, is not asked
        // again by the next listing, still or stream: only chooseAgain() asks again, so one
        // refusal shows one picker however many callers wanted the screen. PipeWire gone is
        // said while it is gone: once a server answers again, the next caller asks.
        if (m_unanswered && m_unanswered->code == DeviceErrorCode::pipeWireUnavailable && !pipeWireServerGone())
            m_unanswered.reset();
        if (m_unanswered) return *m_unanswered;
        // With PipeWire gone no choice can be read, and the back-end lost its PipeWire too: it
        // shows the picker, then never answers. Said at once instead, without a picker.
        if (auto gone = pipeWireServerGone()) {
            m_unanswered = gone;
            return *gone;
        }
        auto offered = offer();
        if (!offered) return offered.error();
        // The pointer reported apart where the portal can, so it can be restyled; else drawn
        // into the pictures, so it is at least seen.
        const ScreenCastPortal::CursorMode cursor = offered->cursorModes & ScreenCastPortal::metadata
                                                        ? ScreenCastPortal::metadata
                                                    : offered->cursorModes & ScreenCastPortal::embedded
                                                        ? ScreenCastPortal::embedded
                                                        : ScreenCastPortal::hidden;
        std::uint32_t types = ScreenCastPortal::monitor;
        if (offered->sourceTypes & ScreenCastPortal::window) types |= ScreenCastPortal::window;
        auto closed = std::make_shared<std::atomic<bool>>(false);
        // Runs on the portal's thread, which must never wait for m_lock (a caller holding it
        // may be waiting for that thread).
        auto chosen = m_portal.choose(types, cursor, m_loadToken(), [closed] { closed->store(true); });
        // A choice whose cast cannot be read (PipeWire is not running) is no choice: said now,
        // not by a stream that never gets a picture.
        if (chosen) {
            if (auto remote = m_portal.openPipeWireRemote()) {
                ::close(*remote);
            } else if (remote.error().code == DeviceErrorCode::pipeWireUnavailable) {
                m_portal.close();
                chosen = remote.error();
            }
        }
        if (!chosen) {
            const DeviceErrorCode code = chosen.error().code;
            if (code == DeviceErrorCode::sharingRefused || code == DeviceErrorCode::sharingFailed ||
                code == DeviceErrorCode::pipeWireUnavailable)
                m_unanswered = chosen.error();
            return chosen.error();
        }
        m_sessionClosed = closed;
        // The compositor tells the portal only what changed since its last picture of a display,
        // whichever cast asked: the same display chosen again, holding still, sends the new cast
        // nothing, so its streams start from the picture the last ones kept. Another source's
        // picture is none of this one's.
        const bool same = m_keptOf && isSameDisplay(*m_keptOf, *chosen);
        if (!same) m_kept.reset();
        qCInfo(logPlatform) << "screen cast node" << chosen->node << (same ? "of the display chosen before" : "chosen");
        m_keptOf = *chosen;
        if (!chosen->restoreToken.empty()) m_saveToken(chosen->restoreToken);
        m_chosen = *chosen;
        return *chosen;
    }

    ScreenCastPortal m_portal;
    std::function<std::string()> m_loadToken;
    std::function<void(const std::string&)> m_saveToken;
    const std::shared_ptr<PortalPointer> m_pointer;

    std::mutex m_offerLock;  // guards m_offer
    std::optional<ScreenCastPortal::Offer> m_offer;

    std::mutex m_lock;  // guards m_chosen, m_unanswered, m_sessionClosed, m_kept and m_keptOf; held across portal calls
    std::optional<ScreenCastPortal::Chosen> m_chosen;
    // Why the last choice gave no source, until chooseAgain().
    std::optional<DeviceError> m_unanswered;
    std::shared_ptr<std::atomic<bool>> m_sessionClosed = std::make_shared<std::atomic<bool>>(false);
    // Where the application found the chosen display to lie, where the portal did not say.
    struct Found {
        std::uint32_t node = 0;
        Rect frame;
    };
    std::mutex m_foundLock;  // guards m_found
    std::optional<Found> m_found;
    // The chosen source's newest picture, left by its last stream, and the choice it was of.
    std::shared_ptr<KeptScreenPicture> m_kept;
    std::optional<ScreenCastPortal::Chosen> m_keptOf;

    // The running streams of each node and their newest pictures, for stills.
    struct LiveSource {
        int streams = 0;
        Frame newest;
    };
    struct StillState {
        std::mutex lock;  // guards everything here and the stills' own state
        std::condition_variable changed;
        std::map<std::uint32_t, LiveSource> live;
        bool interrupted = false;
    };
    // Shared with the streams, which may outlive the service.
    const std::shared_ptr<StillState> m_still = std::make_shared<StillState>();
};

}  // namespace

std::shared_ptr<ScreenCaptureService> makePortalScreenCaptureService(PortalScreenCaptureOptions options) {
    return std::make_shared<PortalScreenCaptureService>(std::move(options));
}

}  // namespace tessary
