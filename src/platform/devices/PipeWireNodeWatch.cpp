/*
 * Follows one PipeWire node through the server's registry and reports its end once. Opening
 * connects, asks for the registry and then sends a sync; the globals listed before the sync's
 * answer show whether the node exists. After that, a removal or a broken connection leads to the
 * same one-time report. The callbacks run on the loop's thread with its lock held, and other
 * threads take that lock before touching the connection's objects.
 */
#include "platform/devices/PipeWireNodeWatch.h"

#include <pipewire/pipewire.h>
#include <unistd.h>

#include <mutex>

namespace tessary {

struct PipeWireNodeWatch::Private {
    std::uint32_t node = 0;
    std::function<void()> onGone;
    bool seen = false;  // on the loop's thread
    bool gone = false;  // on the loop's thread
    // Sequence number of the sync sent in open(), by which its answer is recognised.
    int sync = 0;

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};

    // The three ways to lose a node meet here, and several can happen in turn, such as a removal
    // followed by a broken connection; the flag lets only the first through.
    void goes() {
        if (gone) return;
        gone = true;
        if (onGone) onGone();
    }

    // Also cleans up after an open() that stopped halfway, so each object is checked. It must not
    // run on the loop's own thread, which it joins: onGone may not destroy the watch.
    void tearDown() {
        if (!loop) return;
        pw_thread_loop_lock(loop);
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
            registry = nullptr;
        }
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
            core = nullptr;
        }
        // The lock has to be released before the stop, because the loop's thread needs it to
        // finish.
        pw_thread_loop_unlock(loop);
        pw_thread_loop_stop(loop);
        if (context) pw_context_destroy(context);
        context = nullptr;
        pw_thread_loop_destroy(loop);
        loop = nullptr;
    }
};

namespace {

void initPipeWireForWatching() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

void watchGlobal(void* data, std::uint32_t id, std::uint32_t, const char*, std::uint32_t, const spa_dict*) {
    auto* d = static_cast<PipeWireNodeWatch::Private*>(data);
    if (id == d->node) d->seen = true;
}

void watchGlobalRemoved(void* data, std::uint32_t id) {
    auto* d = static_cast<PipeWireNodeWatch::Private*>(data);
    if (id == d->node) d->goes();
}

const pw_registry_events kWatchRegistryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global = watchGlobal;
    e.global_remove = watchGlobalRemoved;
    return e;
}();

// The registry lists every global before the answer to a sync sent after asking for it.
void watchDone(void* data, std::uint32_t id, int seq) {
    auto* d = static_cast<PipeWireNodeWatch::Private*>(data);
    if (id == PW_ID_CORE && seq == d->sync && !d->seen) d->goes();
}

void watchError(void* data, std::uint32_t id, int, int res, const char*) {
    auto* d = static_cast<PipeWireNodeWatch::Private*>(data);
    // Errors on other objects, or of another kind, do not mean that the connection is lost.
    if (id == PW_ID_CORE && res == -EPIPE) d->goes();
}

const pw_core_events kWatchCoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.done = watchDone;
    e.error = watchError;
    return e;
}();

}  // namespace

PipeWireNodeWatch::PipeWireNodeWatch() : d(std::make_unique<Private>()) {}

PipeWireNodeWatch::~PipeWireNodeWatch() { d->tearDown(); }

// Until the connect call the descriptor is closed by hand on failure; from there on PipeWire
// closes it, even when connecting fails. Early returns leave the other cleanup to the watch's
// destructor. Success does not promise that the node exists: onGone may run even before the caller
// has the result.
Result<std::unique_ptr<PipeWireNodeWatch>, DeviceError> PipeWireNodeWatch::open(int remote, std::uint32_t node,
                                                                                std::function<void()> onGone) {
    initPipeWireForWatching();
    std::unique_ptr<PipeWireNodeWatch> watch(new PipeWireNodeWatch());
    Private* d = watch->d.get();
    d->node = node;
    d->onGone = std::move(onGone);
    d->loop = pw_thread_loop_new("app.tessary.screen.watch", nullptr);
    if (!d->loop) {
        ::close(remote);
        return DeviceError{DeviceErrorCode::captureFailed, "no PipeWire thread loop"};
    }
    d->context = pw_context_new(pw_thread_loop_get_loop(d->loop), nullptr, 0);
    if (!d->context || pw_thread_loop_start(d->loop) < 0) {
        ::close(remote);
        return DeviceError{DeviceErrorCode::captureFailed, "PipeWire context failed"};
    }
    // The loop's thread is already running; holding its lock keeps callbacks back until both
    // listeners and the sync number are in place.
    pw_thread_loop_lock(d->loop);
    d->core = pw_context_connect_fd(d->context, remote, nullptr, 0);  // owns the descriptor now
    if (!d->core) {
        pw_thread_loop_unlock(d->loop);
        return DeviceError{DeviceErrorCode::captureFailed, "PipeWire connection refused"};
    }
    pw_core_add_listener(d->core, &d->coreListener, &kWatchCoreEvents, d);
    d->registry = pw_core_get_registry(d->core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(d->registry, &d->registryListener, &kWatchRegistryEvents, d);
    d->sync = pw_core_sync(d->core, PW_ID_CORE, 0);
    pw_thread_loop_unlock(d->loop);
    return watch;
}

}  // namespace tessary
