#pragma once

// The home folder of a test process is private to it (the shared test main makes one under the
// temporary folder). Tests that start the whole application empty it first, so each starts as
// a new user does, whatever an earlier test of the same process recorded, imported or stored.

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace tessary::test {

// Removes every file under the home folder; the folders stay (the application keeps the paths
// it found once).
inline void emptyHome() {
    const QString home = QDir::homePath();
    ASSERT_TRUE(home.startsWith(QDir::tempPath() + QStringLiteral("/brimvo-test-home-"))) << home.toStdString();
    for (QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        QFile::remove(it.next());
}

}  // namespace tessary::test
