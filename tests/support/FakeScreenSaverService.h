#pragma once

// The desktop's screen saver as its D-Bus interface shows it (org.freedesktop.ScreenSaver):
// notes every inhibition it grants and takes back, for tests that keep the screen awake.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QString>

#include <map>

namespace tessary::test {

class FakeScreenSaverService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    struct Inhibition {
        QString application;
        QString reason;
    };
    std::map<uint, Inhibition> active;  // by cookie
    int inhibits = 0;
    int uninhibits = 0;
    int unknownCookies = 0;
    bool refuses = false;  // answer every Inhibit with an error, as a locked-down desktop may

    // Takes the screen saver's well-known name and path on `bus`.
    bool registerOn(QDBusConnection bus) {
        return bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")) &&
               bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this, QDBusConnection::ExportAllSlots);
    }

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        ++inhibits;
        if (refuses) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("inhibiting is not allowed"));
            return 0;
        }
        const uint cookie = m_next++;
        active[cookie] = {application, reason};
        return cookie;
    }
    void UnInhibit(uint cookie) {
        ++uninhibits;
        if (!active.erase(cookie)) ++unknownCookies;
    }

private:
    uint m_next = 17;
};

}  // namespace tessary::test
