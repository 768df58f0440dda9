#pragma once

// An X server of the test's own, for tests that change what every client of a display sees
// (root resources, settings managers, screen saver timers) and so must not share the run's
// display with tests running beside them.

#include "support/TimeScale.h"
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessary::test {

class PrivateXServer {
public:
    // Starts Xvfb on a display number it picks itself; `display()` is empty when it could not.
    PrivateXServer() {
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("320x240x24")});
        if (!m_process.waitForStarted(tessary::test::scaled(10000))) return;
        // Xvfb writes the number once it accepts connections.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(tessary::test::scaled(100));
        const QString number = QString::fromLatin1(m_process.readLine()).trimmed();
        if (!number.isEmpty()) m_display = QStringLiteral(":") + number;
    }
    ~PrivateXServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(tessary::test::scaled(5000))) m_process.kill();
        m_process.waitForFinished(tessary::test::scaled(5000));
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

}  // namespace tessary::test
