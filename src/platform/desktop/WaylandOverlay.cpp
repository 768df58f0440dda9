/*
 * Shows pictures on the compositor's overlay layer over a private Wayland connection and turns
 * pointer events into Qt signals. connectToCompositor() gathers the globals, open() builds the
 * surface from them, and the first place() commits it without a picture, which the compositor
 * answers with a configure. From then on present() copies a picture into shared memory and commits
 * it, and the frame callback asks for the next one, so the compositor sets the pace. Connection
 * owns the protocol objects and is what the listeners point at, directly or through its buffers,
 * so it must keep one heap address while it lives.
 */
#include "platform/desktop/WaylandOverlay.h"

#include "platform/log/Log.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace tessary {

namespace {

constexpr std::uint32_t overlayLayer = ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;

// Other buttons give NoButton, which pointerButton() drops without a signal.
Qt::MouseButton buttonOf(std::uint32_t code) {
    switch (code) {
    case BTN_LEFT: return Qt::LeftButton;
    case BTN_RIGHT: return Qt::RightButton;
    case BTN_MIDDLE: return Qt::MiddleButton;
    default: return Qt::NoButton;
    }
}

}  // namespace

// Everything the surface holds of the compositor, and the listeners that fill it in.
struct WaylandOverlay::Connection {
    // The name stays empty when the compositor's wl_output is older than version 4, so such an
    // output can't be found by name.
    struct Output {
        wl_output* output = nullptr;
        QString name;
    };
    // One slot of shared memory and the wl_buffer made over it, created and released together. An
    // empty slot has both pointers null.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* data = nullptr;
        std::size_t bytes = 0;
        QSize size;
        // Set when present() hands the buffer over and cleared by the compositor's release event.
        // While it is set, the memory must not be written or reused.
        bool busy = false;
    };

    // Null until WaylandOverlay's constructor sets it. The round trips before that reach no
    // handler that uses it, because there is no surface yet to get pointer, configure or frame
    // events.
    WaylandOverlay* owner = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* shell = nullptr;
    // The version bound, kept because the destructor may send the shell's destroy request only
    // from version 3 on.
    std::uint32_t shellVersion = 0;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    std::vector<Output> outputs;

    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    // The layer shell forbids attaching a picture before the first configure has been
    // acknowledged.
    bool configured = false;
    // Not null from a picture's commit until the compositor reports its frame; present() takes
    // nothing in between.
    wl_callback* frameCallback = nullptr;
    // Two, so that one can be filled while the compositor still reads the other.
    std::array<Buffer, 2> buffers;
    // Null until the first place(), which is how place() knows that it must make the initial
    // commit.
    QRect frame;
    int scale = 1;

    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    int cursorScale = 0;
    // Button and wheel events carry no position, so the last one from enter or motion is kept for
    // them.
    QPointF pointerAt;
    Qt::MouseButtons buttons;

    // Also runs on a half-built connection when connectToCompositor() gives up, hence the null
    // checks. The order matters: the layer role goes before its surface, and the display goes last
    // because every other object lives on it. The flush sends the queued destroy requests before
    // the socket closes.
    ~Connection() {
        for (Buffer& b : buffers) release(b);
        if (frameCallback) wl_callback_destroy(frameCallback);
        if (layer) zwlr_layer_surface_v1_destroy(layer);
        if (surface) wl_surface_destroy(surface);
        if (cursorSurface) wl_surface_destroy(cursorSurface);
        if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
        if (pointer) wl_pointer_destroy(pointer);
        if (seat) wl_seat_destroy(seat);
        for (Output& o : outputs) wl_output_destroy(o.output);
        if (shell) {
            if (shellVersion >= 3) zwlr_layer_shell_v1_destroy(shell);
            else wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
        }
        if (shm) wl_shm_destroy(shm);
        if (compositor) wl_compositor_destroy(compositor);
        if (registry) wl_registry_destroy(registry);
        if (display) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    // Resetting the slot clears busy and size too, so freeBuffer() can't take it for a usable
    // buffer. An empty slot passes through unharmed.
    static void release(Buffer& b) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        if (b.data) munmap(b.data, b.bytes);
        b = Buffer{};
    }

    // A buffer of `size` pixels that the compositor does not read now (null when none can be made).
    Buffer* freeBuffer(QSize size) {
        // A buffer of the same size is reused first, so steady pictures cost no new mappings.
        for (Buffer& b : buffers)
            if (!b.busy && b.buffer && b.size == size) return &b;
        // Otherwise the first idle slot is rebuilt at the new size. For 800 x 600 the stride is
        // 3200 bytes and the mapping 1,920,000. On a failure the slot stays empty and can be tried
        // again on a later call.
        for (Buffer& b : buffers) {
            if (b.busy) continue;
            release(b);
            const int stride = size.width() * 4;
            const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
            const int fd = memfd_create("brimvo-overlay", MFD_CLOEXEC);
            if (fd < 0) return nullptr;
            if (ftruncate(fd, off_t(bytes)) != 0) {
                close(fd);
                return nullptr;
            }
            void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (data == MAP_FAILED) {
                close(fd);
                return nullptr;
            }
            wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(bytes));
            b.buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
            // The wl_buffer keeps the pool's memory alive on the compositor's side, and the
            // mapping keeps it here, so neither the pool nor the descriptor is needed any longer.
            wl_shm_pool_destroy(pool);
            close(fd);
            b.data = data;
            b.bytes = bytes;
            b.size = size;
            // The listener gets the slot's own address, which holds because the array lies inside
            // the heap-allocated Connection.
            wl_buffer_add_listener(b.buffer, &bufferListener, &b);
            return &b;
        }
        return nullptr;
    }

    // The serial must be that of the pointer's enter event, or the compositor ignores the request.
    void setCursor(std::uint32_t serial) {
        if (!pointer) return;
        // The theme is loaded in pixels, so a new scale needs a new load: size 24 at scale 2 loads
        // 48-pixel images.
        if (!cursorTheme || cursorScale != scale) {
            if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
            const QByteArray theme = qgetenv("XCURSOR_THEME");
            const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE");
            cursorTheme = wl_cursor_theme_load(theme.isEmpty() ? nullptr : theme.constData(), (size > 0 ? size : 24) * scale,
                                               shm);
            cursorScale = scale;
        }
        wl_cursor* cursor = nullptr;
        // The first name the theme knows wins; the second is the traditional X11 name for the same
        // arrow.
        for (const char* name : {"default", "left_ptr"})
            if (cursorTheme && !cursor) cursor = wl_cursor_theme_get_cursor(cursorTheme, name);
        if (!cursor || cursor->image_count == 0) {
            // A null surface hides the pointer image.
            wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
            return;
        }
        wl_cursor_image* image = cursor->images[0];
        if (!cursorSurface) cursorSurface = wl_compositor_create_surface(compositor);
        wl_surface_set_buffer_scale(cursorSurface, scale);
        // The buffer belongs to the cursor theme and must not be destroyed here.
        wl_surface_attach(cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
        wl_surface_damage(cursorSurface, 0, 0, int(image->width), int(image->height));
        wl_surface_commit(cursorSurface);
        // The hotspot is given in image pixels but the request wants surface units: 8 pixels at
        // scale 2 become 4.
        wl_pointer_set_cursor(pointer, serial, cursorSurface, int(image->hotspot_x) / scale, int(image->hotspot_y) / scale);
    }

    // --- listeners -------------------------------------------------------------------------

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* c = static_cast<Connection*>(data);
        // Binding above the version the compositor announces is a protocol error, so the lower of
        // the two is taken.
        const auto bind = [&](const wl_interface* type, std::uint32_t highest) {
            return wl_registry_bind(registry, name, type, std::min(version, highest));
        };
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !c->compositor) {
            // Version 4 brings wl_surface_damage_buffer, which present() uses. With an older
            // compositor this stays null and connectToCompositor() reports no overlay layer.
            if (version >= 4) c->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !c->shm) {
            c->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !c->shell) {
            c->shellVersion = std::min(version, 4u);
            c->shell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat) {
            c->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
            wl_seat_add_listener(c->seat, &seatListener, c);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            // The output's name comes with version 4 of the interface.
            auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
            c->outputs.push_back({output, QString()});
            // The listener gets the Connection and not the vector's element, since a later
            // push_back may move the elements; outputName() finds the entry by its proxy.
            wl_output_add_listener(output, &outputListener, c);
        }
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemove};

    static void outputName(void* data, wl_output* output, const char* name) {
        auto* c = static_cast<Connection*>(data);
        for (Output& o : c->outputs)
            if (o.output == output) o.name = QString::fromUtf8(name);
    }
    // The empty handlers are needed: libwayland aborts when an event arrives whose entry in the
    // listener table is null.
    static void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               const char*, const char*, std::int32_t) {}
    static void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
    static void outputDone(void*, wl_output*) {}
    static void outputScale(void*, wl_output*, std::int32_t) {}
    static void outputDescription(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener outputListener{outputGeometry, outputMode, outputDone,
                                                       outputScale,    outputName, outputDescription};

    static void seatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
        auto* c = static_cast<Connection*>(data);
        // Capabilities are sent again when they change, so the pointer may come and go during the
        // surface's life.
        if ((caps & WL_SEAT_CAPABILITY_POINTER) && !c->pointer) {
            c->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(c->pointer, &pointerListener, c);
        } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && c->pointer) {
            wl_pointer_destroy(c->pointer);
            c->pointer = nullptr;
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seatListener{seatCapabilities, seatName};

    static QPointF at(wl_fixed_t x, wl_fixed_t y) { return {wl_fixed_to_double(x), wl_fixed_to_double(y)}; }
    void tell(PointerEvent event, Qt::MouseButton button = Qt::NoButton) {
        emit owner->pointer(event, pointerAt, button, buttons);
    }
    static void pointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
        auto* c = static_cast<Connection*>(data);
        if (s != c->surface) return;
        c->pointerAt = at(x, y);
        // Starts from no buttons, so that a release missed while the pointer was elsewhere leaves
        // nothing held.
        c->buttons = {};
        c->setCursor(serial);
        c->tell(PointerEvent::enter);
    }
    static void pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* s) {
        auto* c = static_cast<Connection*>(data);
        if (s != c->surface) return;
        c->buttons = {};
        c->tell(PointerEvent::leave);
    }
    static void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* c = static_cast<Connection*>(data);
        c->pointerAt = at(x, y);
        c->tell(PointerEvent::move);
    }
    static void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t code, std::uint32_t state) {
        auto* c = static_cast<Connection*>(data);
        const Qt::MouseButton button = buttonOf(code);
        if (button == Qt::NoButton) return;
        const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
        // Updated before the signal, so the button set includes a button being pressed and no
        // longer includes one being released.
        c->buttons.setFlag(button, pressed);
        c->tell(pressed ? PointerEvent::press : PointerEvent::release, button);
    }
    // The sign turns because Wayland counts scrolling down as positive and Qt as negative: a value
    // of 10 gives -120, and 2.5 gives -30.
    static void pointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
        auto* c = static_cast<Connection*>(data);
        // One notch of a wheel is 10 units here and 120 eighths of a degree in the toolkit.
        const int delta = int(-wl_fixed_to_double(value) * 12);
        emit c->owner->wheel(c->pointerAt, axis == WL_POINTER_AXIS_VERTICAL_SCROLL ? QPoint(0, delta) : QPoint(delta, 0));
    }
    static void pointerFrame(void*, wl_pointer*) {}
    static void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
    static void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    // Belongs to a later wl_pointer version than the seat's 5 bound here, so it only fills the
    // table.
    static void pointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static constexpr wl_pointer_listener pointerListener{pointerEnter,       pointerLeave,    pointerMotion,
                                                         pointerButton,      pointerAxis,     pointerFrame,
                                                         pointerAxisSource,  pointerAxisStop, pointerAxisDiscrete,
                                                         pointerAxisValue120};

    // Each configure must be acknowledged before the next commit that answers it. The suggested
    // size is ignored, as place() decides the size. Only the first one asks for a picture; later
    // pictures are asked for by frameDone().
    static void configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t, std::uint32_t) {
        auto* c = static_cast<Connection*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        const bool first = !c->configured;
        c->configured = true;
        if (first) emit c->owner->pictureWanted();
    }
    static void layerClosed(void* data, zwlr_layer_surface_v1*) {
        auto* c = static_cast<Connection*>(data);
        emit c->owner->closed();
    }
    static constexpr zwlr_layer_surface_v1_listener layerListener{configure, layerClosed};

    static void frameDone(void* data, wl_callback* callback, std::uint32_t) {
        auto* c = static_cast<Connection*>(data);
        wl_callback_destroy(callback);
        // Cleared before the signals, so that a slot on pictureWanted() may call present() at
        // once; otherwise readyForPicture() would still be false and the picture would be dropped.
        if (c->frameCallback == callback) c->frameCallback = nullptr;
        emit c->owner->presented();
        emit c->owner->pictureWanted();
    }
    static constexpr wl_callback_listener frameListener{frameDone};

    static void bufferReleased(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
    static constexpr wl_buffer_listener bufferListener{bufferReleased};
};

// Takes over a connection whose display is open. Moving the pointer leaves the Connection where it
// is, so listeners registered earlier stay valid.
WaylandOverlay::WaylandOverlay(std::unique_ptr<Connection> connection) : m_c(std::move(connection)) {
    m_c->owner = this;
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_c->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandOverlay::readEvents);
    // Events read while flushing or in a round trip wait in the queue: handed out on the next turn.
    connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (m_c && m_c->display) {
            wl_display_dispatch_pending(m_c->display);
            wl_display_flush(m_c->display);
        }
    });
}

// Defined here because deleting the Connection needs its full type, which the header only
// declares.
WaylandOverlay::~WaylandOverlay() = default;

// On any failure the local pointer's destructor takes down whatever was bound so far.
std::unique_ptr<WaylandOverlay::Connection> WaylandOverlay::connectToCompositor() {
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display) return nullptr;
    c->registry = wl_display_get_registry(c->display);
    // The listener must be in place before the round trips, which dispatch the registry's events.
    wl_registry_add_listener(c->registry, &Connection::registryListener, c.get());
    // The globals, then what the seat and the outputs say of themselves.
    if (wl_display_roundtrip(c->display) < 0 || wl_display_roundtrip(c->display) < 0) return nullptr;
    if (!c->compositor || !c->shm || !c->shell) {
        qCInfo(logPlatform) << "the compositor offers no overlay layer";
        return nullptr;
    }
    return c;
}

bool WaylandOverlay::available() {
    // The test connection is closed again at the end of this expression; open() makes its own. On
    // another Qt platform none is tried.
    static const bool offered = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
                                connectToCompositor() != nullptr;
    return offered;
}

// Builds the surface but commits nothing: it stays invisible until place() has given it a size and
// present() a picture.
std::unique_ptr<WaylandOverlay> WaylandOverlay::open(const QString& output) {
    auto c = connectToCompositor();
    if (!c) return nullptr;
    wl_output* on = nullptr;
    // The test for an empty name keeps an unnamed request from matching outputs that never told
    // their name.
    for (const Connection::Output& o : c->outputs)
        if (!output.isEmpty() && o.name == output) on = o.output;
    if (!on && !output.isEmpty()) qCInfo(logPlatform) << "no output is named" << output << "- the compositor chooses one";
    c->surface = wl_compositor_create_surface(c->compositor);
    c->layer = zwlr_layer_shell_v1_get_layer_surface(c->shell, c->surface, on, overlayLayer, "brimvo-studio");
    zwlr_layer_surface_v1_add_listener(c->layer, &Connection::layerListener, c.get());
    // Placed from the output's corner, over any panel's reserved room.
    zwlr_layer_surface_v1_set_anchor(c->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_exclusive_zone(c->layer, -1);
    // Never the keyboard: a compositor may hand every key to an overlay surface that asks for
    // the keyboard on demand (sway 1.7 does, as if it asked for all of it).
    zwlr_layer_surface_v1_set_keyboard_interactivity(c->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The constructor is private, so std::make_unique can't reach it.
    return std::unique_ptr<WaylandOverlay>(new WaylandOverlay(std::move(c)));
}

// Size and margins are in logical units, pictures in pixels: a 400 x 300 frame at (100, 50) with
// scale 2 gets margins of 50 from the top and 100 from the left, and 800 x 600 pictures. Later
// changes stay pending until present() commits, so the new size appears together with a picture
// drawn for it.
void WaylandOverlay::place(const QRect& frame, int scale) {
    scale = std::max(1, scale);
    if (frame == m_c->frame && scale == m_c->scale) return;
    const bool first = m_c->frame.isNull();
    m_c->frame = frame;
    m_c->scale = scale;
    // A size of zero would ask the compositor to choose, which the protocol permits only for a
    // surface anchored to both opposite edges.
    zwlr_layer_surface_v1_set_size(m_c->layer, std::uint32_t(std::max(1, frame.width())),
                                   std::uint32_t(std::max(1, frame.height())));
    // The margins come in the order top, right, bottom, left; with the top-left anchor they act as
    // the surface's position.
    zwlr_layer_surface_v1_set_margin(m_c->layer, frame.y(), 0, 0, frame.x());
    wl_surface_set_buffer_scale(m_c->surface, scale);
    // The first commit, with no picture, asks the compositor to configure the surface.
    if (first) wl_surface_commit(m_c->surface);
    flush();
}

void WaylandOverlay::setInputRegion(const std::optional<QRegion>& region) {
    if (!region) {
        // A null region means the whole surface, while a region with no rectangles takes no input
        // at all.
        wl_surface_set_input_region(m_c->surface, nullptr);
    } else {
        wl_region* r = wl_compositor_create_region(m_c->compositor);
        for (const QRect& rect : *region) wl_region_add(r, rect.x(), rect.y(), rect.width(), rect.height());
        wl_surface_set_input_region(m_c->surface, r);
        // The compositor copies the region when it is set, so it can go at once.
        wl_region_destroy(r);
    }
    // Takes effect with the next picture's commit.
}

bool WaylandOverlay::readyForPicture() const { return m_c->configured && !m_c->frameCallback; }

// Drops the picture when the surface isn't ready, without queueing it; callers wait for
// pictureWanted().
void WaylandOverlay::present(const QImage& picture) {
    if (!readyForPicture() || picture.isNull()) return;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // shared when it is
    // Null when both buffers are still with the compositor or when shared memory can't be made.
    Connection::Buffer* buffer = m_c->freeBuffer(image.size());
    if (!buffer) {
        qCWarning(logPlatform) << "no shared memory for a picture of" << image.size();
        return;
    }
    const int stride = image.width() * 4;
    auto* to = static_cast<uchar*>(buffer->data);
    // Copied row by row, because the image's rows may be spaced differently from the buffer's
    // tightly packed ones.
    for (int y = 0; y < image.height(); ++y) std::memcpy(to + std::size_t(y) * stride, image.constScanLine(y), stride);
    buffer->busy = true;
    wl_surface_attach(m_c->surface, buffer->buffer, 0, 0);
    wl_surface_damage_buffer(m_c->surface, 0, 0, image.width(), image.height());
    // Must be requested before the commit, since it belongs to the state that the commit applies.
    m_c->frameCallback = wl_surface_frame(m_c->surface);
    wl_callback_add_listener(m_c->frameCallback, &Connection::frameListener, m_c.get());
    wl_surface_commit(m_c->surface);
    flush();
}

// EAGAIN only means the socket is full: the rest stays queued and goes out with a later flush, at
// the latest when the event loop is about to block.
void WaylandOverlay::flush() {
    if (wl_display_flush(m_c->display) < 0 && errno != EAGAIN) emit closed();
}

void WaylandOverlay::readEvents() {
    // Fails while undispatched events are queued. They are handed out first, and the unread socket
    // makes the notifier fire again. Once it succeeds, a read must follow.
    if (wl_display_prepare_read(m_c->display) != 0) {
        wl_display_dispatch_pending(m_c->display);
        return;
    }
    if (wl_display_read_events(m_c->display) < 0) {
        // A socket that has ended stays readable, so without this the notifier would fire on every
        // turn of the event loop.
        m_notifier->setEnabled(false);
        qCWarning(logPlatform) << "the connection to the compositor ended";
        emit closed();
        return;
    }
    // Reading only queues the events; this call runs the listeners, and the flush sends what they
    // requested.
    wl_display_dispatch_pending(m_c->display);
    flush();
}

}  // namespace tessary

#include "moc_WaylandOverlay.cpp"
