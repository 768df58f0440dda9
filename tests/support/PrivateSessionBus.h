#pragma once

// A D-Bus session bus of the test's own (a dbus-daemon it starts), so that services the test
// registers never meet the desktop's or another test's.

#include "support/TimeScale.h"
#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace tessary::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        m_process.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!m_process.waitForStarted(tessary::test::scaled(10000))) return;
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(tessary::test::scaled(100));
        m_address = QString::fromLatin1(m_process.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_process.terminate();
        if (!m_process.waitForFinished(tessary::test::scaled(5000))) m_process.kill();
        m_process.waitForFinished(tessary::test::scaled(5000));
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The bus address; empty when the daemon did not start.
    const QString& address() const { return m_address; }

    // A new client connection to the bus under `name`, closed when the bus stops.
    QDBusConnection connect(const QString& name) {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }
    // Closes one client's connection, as its process ending would.
    void disconnect(const QString& name) {
        m_names.removeAll(name);
        QDBusConnection::disconnectFromBus(name);
    }

private:
    QProcess m_process;
    QString m_address;
    QStringList m_names;
};

}  // namespace tessary::test
