/*
 * Merges two sources of device news into one signal. Camera changes come from a watch on /dev,
 * filtered by comparing lists of video nodes; microphone changes come from a PulseAudio
 * subscription with its own thread, which posts the signal to the watcher's thread instead of
 * emitting it directly. The signal carries no details of what changed.
 */
#include "platform/devices/DeviceWatcher.h"

#include "platform/core/ThreadName.h"

#include <pulse/pulseaudio.h>

#include <QDir>
#include <QMetaObject>
#include <QPointer>

namespace tessary {

// A sound-server connection on its own loop thread that reports source additions and removals.
struct DeviceWatcher::PulseSubscription {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    QPointer<DeviceWatcher> owner;

    // Each failure returns early and leaves the rest unset, which the destructor allows for. The
    // watcher then still reports cameras, but no microphones.
    explicit PulseSubscription(DeviceWatcher* watcher) : owner(watcher) {
        loop = pa_threaded_mainloop_new();
        if (!loop) return;
        pa_threaded_mainloop_set_name(loop, "devices");
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Brimvo Studio");
        if (!context) return;
        pa_context_set_state_callback(context, &PulseSubscription::onState, this);
        pa_context_set_subscribe_callback(context, &PulseSubscription::onEvent, this);
        // Without autospawn, watching does not start a sound server that is not running.
        // Connecting before the loop thread starts needs no lock.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        pa_threaded_mainloop_start(loop);
    }
    ~PulseSubscription() {
        if (!loop) return;
        // Stopping joins the loop thread, so no callback runs while the context is taken apart and
        // no lock is needed.
        pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    static void onState(pa_context* c, void* user) {
        // Called at every state change; a subscription can be made only once the context is ready.
        if (pa_context_get_state(c) != PA_CONTEXT_READY) return;
        pa_operation* op = pa_context_subscribe(c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE), nullptr, nullptr);
        if (op) pa_operation_unref(op);
        (void)user;
    }
    static void onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* user) {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // Change events, such as a new volume, leave the device list as it was.
        if (facility != PA_SUBSCRIPTION_EVENT_SOURCE || kind == PA_SUBSCRIPTION_EVENT_CHANGE) return;
        auto* self = static_cast<PulseSubscription*>(user);
        QMetaObject::invokeMethod(self->owner.data(), &DeviceWatcher::devicesChanged, Qt::QueuedConnection);
    }
};

DeviceWatcher::DeviceWatcher(QObject* parent) : QObject(parent) {
    // Device nodes are neither regular files nor directories, so without QDir::System they would
    // be missing from the list.
    m_videoNodes = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    m_dev.addPath(QStringLiteral("/dev"));
    connect(&m_dev, &QFileSystemWatcher::directoryChanged, this, &DeviceWatcher::checkVideoNodes);
    m_pulse = std::make_unique<PulseSubscription>(this);
}

// Ends the sound thread while the watcher is still whole, so no callback reaches a half-destroyed
// object.
DeviceWatcher::~DeviceWatcher() { m_pulse.reset(); }

void DeviceWatcher::checkVideoNodes() {
    QStringList now = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    // Any entry coming or going in /dev leads here; both lists are sorted by name, so they differ
    // only when the video nodes do.
    if (now == m_videoNodes) return;
    m_videoNodes = std::move(now);
    emit devicesChanged();
}

}  // namespace tessary

#include "moc_DeviceWatcher.cpp"
