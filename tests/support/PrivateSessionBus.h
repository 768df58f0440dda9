#pragma once

// A D-Bus session bus of the test's own (a dbus-daemon it starts), so that services the test
// registers never meet the desktop's or another test's.

#include "support/TimeScale.h"
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tessary::test {

class PrivateSessionBus {
public:
    // Whether the bus starts the installed services it is asked for (the desktop's session
    // bus does), or knows of none: a desktop without them.
    enum class Activation { installedServices, none };

    explicit PrivateSessionBus(Activation activation = Activation::installedServices) {
        QString config = QStringLiteral("--session");
        if (activation == Activation::none) {
            const QString path = m_config.filePath(QStringLiteral("session.conf"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) return;
            file.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
)");
            config = QStringLiteral("--config-file=") + path;
        }
        m_process.start(QStringLiteral("dbus-daemon"), {config, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                                        QStringLiteral("--print-address=1")});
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
    QTemporaryDir m_config;
    QProcess m_process;
    QString m_address;
    QStringList m_names;
};

}  // namespace tessary::test
