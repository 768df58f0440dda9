/*
 * Holds off screen blanking in two independent ways, either of which may fail without undoing the
 * other. hold() sends an asynchronous Inhibit call, whose reply handler stores the granted cookie
 * in the shared Bus state, and then suspends the X screen saver over a fresh xcb connection,
 * waiting for the server's answers. release() gives the cookie back and drops that connection.
 * isHeld() tells only that a hold was asked for; busInhibited() and x11Suspended() tell what took
 * effect.
 */
#include "platform/desktop/ScreenSaverInhibitor.h"

#include "platform/log/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace tessary {
namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService, method);
}

}  // namespace

// The bus side: which hold a reply belongs to, and the cookie of the one granted.
struct ScreenSaverInhibitor::Bus {
    QDBusConnection connection;
    std::uint64_t generation = 0;  // counts holds; a reply of an earlier one is given back
    bool held = false;
    std::optional<uint> cookie;

    // Sends without waiting for an answer, so it can be called from release() and from a reply
    // handler alike.
    void uninhibit(uint granted) const {
        QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
        call << granted;
        connection.send(call);
    }
};

// The X side: a connection of its own, so that closing it (or the process ending) ends the
// suspension whatever else the application's connections do.
struct ScreenSaverInhibitor::X11 {
    xcb_connection_t* connection = nullptr;
    ~X11() {
        if (!connection) return;
        // xcb buffers requests, so the resume request has to be flushed before the connection is
        // closed.
        xcb_screensaver_suspend(connection, 0);
        xcb_flush(connection);
        xcb_disconnect(connection);
    }
};

// m_options is declared before m_bus and so is filled first; Bus must copy the connection from
// m_options, because `options` has been moved from by then.
ScreenSaverInhibitor::ScreenSaverInhibitor(Options options)
    : m_options(std::move(options)), m_bus(std::make_shared<Bus>(Bus{m_options.bus})) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() { release(); }

void ScreenSaverInhibitor::hold(const QString& reason) {
    if (m_held) return;
    m_held = true;

    if (m_options.bus.isConnected()) {
        m_bus->held = true;
        // Numbers this hold so its reply can be recognised. After hold (1), release, hold (2), the
        // reply to 1 finds `held` true but the generation at 2, so its cookie is given back; the
        // reply to 2 is kept.
        const std::uint64_t generation = ++m_bus->generation;
        QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
        call << m_options.applicationName << reason;
        auto* watcher = new QDBusPendingCallWatcher(m_options.bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [bus = m_bus, generation](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             const QDBusPendingReply<uint> reply = *w;
                             // No cookie was granted, so there is nothing to give back; the hold
                             // itself stays in force for the X side.
                             if (reply.isError()) {
                                 qCInfo(logPlatform) << "screen saver not inhibited:" << reply.error().message();
                                 return;
                             }
                             if (bus->held && bus->generation == generation && !bus->cookie) bus->cookie = reply.value();
                             else  // released (or held anew) while the answer was on its way
                                 bus->uninhibit(reply.value());
                         });
    }

    if (m_options.x11Display) {
        xcb_connection_t* connection = xcb_connect(m_options.x11Display->constData(), nullptr);
        // xcb_connect() returns an object even on failure, and that object still has to be
        // disconnected. Returning here leaves m_held and the bus call as they are.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            qCInfo(logPlatform) << "X screen saver not suspended: no connection to" << *m_options.x11Display;
            return;
        }
        // From here on the early returns close the connection through X11's destructor.
        auto x11 = std::make_unique<X11>();
        x11->connection = connection;
        // Suspending arrived with version 1.1 of the extension.
        xcb_screensaver_query_version_reply_t* version = xcb_screensaver_query_version_reply(
            connection, xcb_screensaver_query_version(connection, 1, 1), nullptr);
        // The reply is null when the query failed. Version 1.0 does not pass, 1.1 and 2.0 do.
        const bool suspends = version && (version->server_major_version > 1 ||
                                          (version->server_major_version == 1 && version->server_minor_version >= 1));
        std::free(version);
        if (!suspends) {
            qCInfo(logPlatform) << "X screen saver not suspended: the server cannot";
            return;
        }
        // The checked request waits for the server's verdict, so a refusal is known here; null
        // means it was accepted.
        xcb_generic_error_t* error = xcb_request_check(connection, xcb_screensaver_suspend_checked(connection, 1));
        if (error) {
            std::free(error);
            qCInfo(logPlatform) << "X screen saver not suspended: the server refused";
            return;
        }
        // Stored only after the server accepted, which is what lets x11Suspended() simply test the
        // pointer.
        m_x11 = std::move(x11);
    }
}

void ScreenSaverInhibitor::release() {
    if (!m_held) return;
    m_held = false;
    // Cleared even when no cookie has arrived yet: nothing can be sent now, but the pending reply
    // will find `held` false and give its cookie back itself.
    m_bus->held = false;
    if (m_bus->cookie) m_bus->uninhibit(*m_bus->cookie);
    m_bus->cookie.reset();
    m_x11.reset();
}

bool ScreenSaverInhibitor::isHeld() const { return m_held; }

bool ScreenSaverInhibitor::x11Suspended() const { return m_x11 != nullptr; }

bool ScreenSaverInhibitor::busInhibited() const { return m_bus->cookie.has_value(); }

}  // namespace tessary
