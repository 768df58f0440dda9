#pragma once

// An atomic save in a child process (tests/platform/files/SaveChild.cpp), held in the middle of
// its write by a file-size limit below the file's size, for the tests that kill it there or need
// a save that is still running. The test executable defines TESSARY_SAVE_CHILD.

#include "platform/files/Files.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace tessary::test {

class HeldSave {
public:
    // Saves `bytes` to `path`, held after `limit` bytes.
    HeldSave(const QString& path, qint64 limit = 256 * 1024, qint64 bytes = 4 * 1024 * 1024) {
        m_child.start(QStringLiteral(TESSARY_SAVE_CHILD), {path, QString::number(limit), QString::number(bytes)});
    }
    ~HeldSave() { kill(); }
    HeldSave(const HeldSave&) = delete;
    HeldSave& operator=(const HeldSave&) = delete;

    // Waits for the child to report that its write stopped at the limit.
    bool waitUntilWriting() {
        QByteArray said;
        while (!said.contains("writing")) {
            if (!m_child.waitForReadyRead(30000)) return false;
            said += m_child.readAllStandardOutput();
        }
        return true;
    }
    // SIGKILL: the save has no chance to remove anything.
    void kill() {
        if (m_child.state() == QProcess::NotRunning) return;
        m_child.kill();
        m_child.waitForFinished(10000);
    }

private:
    QProcess m_child;
};

// The hidden temporaries of the atomic saves in `folder` (links of that form left out).
inline QStringList atomicTemporariesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*.part")},
                                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    names.removeIf([](const QString& name) { return !files::isAtomicTempName(name); });
    return names;
}

}  // namespace tessary::test
