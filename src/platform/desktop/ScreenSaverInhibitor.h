#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

// Keeps the screen from blanking or locking while held: asks the desktop's screen saver over
// D-Bus (org.freedesktop.ScreenSaver.Inhibit) and, on an X11 display, suspends the server's own
// screen saver through an X connection of its own. Both are tied to this process's connections,
// so the bus and the X server drop them when the process ends, a crash included.
// GUI thread. The D-Bus call is asynchronous: holding never waits on a slow or absent service.
class ScreenSaverInhibitor {
public:
    struct Options {
        QString applicationName;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The X display whose screen saver is suspended; none outside an X11 session.
        std::optional<QByteArray> x11Display;
    };

    explicit ScreenSaverInhibitor(Options options);
    ~ScreenSaverInhibitor();  // releases
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Holds until release(); holding again while held changes nothing.
    void hold(const QString& reason);
    void release();

    bool isHeld() const;
    // The X screen saver is suspended by this holder.
    bool x11Suspended() const;
    // The desktop's screen saver granted the inhibition (its answer may still be on its way).
    bool busInhibited() const;

private:
    struct Bus;
    struct X11;
    Options m_options;
    std::shared_ptr<Bus> m_bus;  // shared with replies in flight, which may outlive this
    std::unique_ptr<X11> m_x11;
    bool m_held = false;
};

}  // namespace tessary
