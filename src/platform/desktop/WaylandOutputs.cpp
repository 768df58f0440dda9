/*
 * Asks the Wayland compositor which outputs it has, over a connection opened and closed within one
 * list() call. The listener callbacks fill a Listing, and they run only inside the two round
 * trips: the first binds the outputs and the xdg-output manager, the second collects what each
 * output says of itself. list() then settles each frame, from xdg-output or else from wl_output's
 * own values. A failed round trip gives an empty list, not a partial one.
 */
#include "platform/desktop/WaylandOutputs.h"

#include "platform/log/Log.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessary {

namespace {

struct Listing {
    struct Output {
        wl_output* output = nullptr;
        zxdg_output_v1* xdg = nullptr;
        WaylandOutput said;
        bool placed = false;  // xdg-output said where it lies
        QPoint position;      // wl_output's own word for it, where xdg-output is not offered
        int scale = 1;
    };
    wl_registry* registry = nullptr;
    zxdg_output_manager_v1* manager = nullptr;
    // Held by pointer because each Output's address is its listeners' data: it must not move when
    // the vector grows.
    std::vector<std::unique_ptr<Output>> outputs;

    // Has to run while the display is still connected. The xdg objects go before the outputs they
    // describe and before their manager.
    ~Listing() {
        for (auto& o : outputs) {
            if (o->xdg) zxdg_output_v1_destroy(o->xdg);
            // The release request tells the compositor too, but exists only from a certain version
            // of wl_output on; for an older one just the client's side is destroyed.
            if (wl_output_get_version(o->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(o->output);
            else wl_output_destroy(o->output);
        }
        if (manager) zxdg_output_manager_v1_destroy(manager);
        if (registry) wl_registry_destroy(registry);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* l = static_cast<Listing*>(data);
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto o = std::make_unique<Output>();
            // Binds at most version 4, the newest whose events outputListener has handlers for: an
            // offer of 2 is bound as 2, an offer of 5 as 4.
            o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
            wl_output_add_listener(o->output, &outputListener, o.get());
            l->outputs.push_back(std::move(o));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !l->manager) {
            l->manager = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
        }
    }
    // libwayland needs a handler for every event it may deliver, so events of no interest here get
    // empty ones.
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemove};

    static void geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                         const char*, const char*, std::int32_t transform) {
        auto* o = static_cast<Output*>(data);
        o->position = QPoint(x, y);
        o->said.transform = transform;
    }
    static void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        // A compositor may report several modes for one output; only the current one counts. This
        // is the size before the output's transform is applied.
        if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->said.pixels = QSize(width, height);
    }
    static void done(void*, wl_output*) {}
    static void scale(void* data, wl_output*, std::int32_t factor) {
        // list() divides by this, so it is kept at 1 or more.
        static_cast<Output*>(data)->scale = std::max(1, factor);
    }
    static void outputName(void* data, wl_output*, const char* name) {
        static_cast<Output*>(data)->said.name = QString::fromUtf8(name);
    }
    static void description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener outputListener{geometry, mode, done, scale, outputName, description};

    static void logicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* o = static_cast<Output*>(data);
        // Moves the frame without changing its size, while logicalSize() keeps the corner, so the
        // two events may come in either order.
        o->said.frame.moveTopLeft(QPoint(x, y));
        o->placed = true;
    }
    static void logicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        static_cast<Output*>(data)->said.frame.setSize(QSize(width, height));
    }
    static void xdgDone(void*, zxdg_output_v1*) {}
    static void xdgName(void* data, zxdg_output_v1*, const char* name) {
        auto* o = static_cast<Output*>(data);
        // wl_output's own name wins whichever arrives first: outputName() overwrites, this only
        // fills a gap.
        if (o->said.name.isEmpty()) o->said.name = QString::fromUtf8(name);
    }
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdgListener{logicalPosition, logicalSize, xdgDone, xdgName, xdgDescription};
};

}  // namespace

std::vector<WaylandOutput> WaylandOutputs::list() {
    // An X session has no compositor to ask; the library would try "wayland-0" in its stead.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return {};
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return {};
    std::vector<WaylandOutput> out;
    {
        // This inner block ends before wl_display_disconnect(), so the Listing destroys its
        // objects while their connection is still open.
        Listing l;
        l.registry = wl_display_get_registry(display);
        wl_registry_add_listener(l.registry, &Listing::registryListener, &l);
        // The globals; then what the outputs say of themselves, and their places.
        bool answered = wl_display_roundtrip(display) >= 0;
        if (answered && l.manager)
            for (auto& o : l.outputs) {
                // Asked for only after the first round trip, because an output may be announced
                // before the manager. The listener is attached before the next round trip, which
                // delivers the answers.
                o->xdg = zxdg_output_manager_v1_get_xdg_output(l.manager, o->output);
                zxdg_output_v1_add_listener(o->xdg, &Listing::xdgListener, o.get());
            }
        // Not tried once the first has failed. Its end means the compositor has handled the binds
        // and requests sent before it, so their first events have arrived.
        answered = answered && wl_display_roundtrip(display) >= 0;
        if (answered)
            for (auto& o : l.outputs) {
                // Works on a copy that the fallback may change. With pixelsAsSeen() at 3840x2160,
                // a scale of 2 and a position of (1920, 0), the fallback frame is 1920x1080 at
                // (1920, 0). It also replaces a place xdg-output gave without a usable size.
                WaylandOutput said = o->said;
                // Without xdg-output: the output's own place, and its turned mode over its
                // whole-number scale.
                if (!o->placed || said.frame.isEmpty()) said.frame = QRect(o->position, said.pixelsAsSeen() / o->scale);
                // An output that reported no current mode is left out.
                if (!said.pixels.isEmpty()) out.push_back(said);
            }
    }
    wl_display_disconnect(display);
    qCDebug(logPlatform) << "the compositor's outputs:" << out.size();
    return out;
}

}  // namespace tessary
