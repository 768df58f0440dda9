#pragma once

// The system's QML module folder as it would be without one module: every entry linked into a
// folder of the test's own, except the module left out. Handed to a QML engine or an import
// check in place of the system folder, it shows what happens where that module's package is
// not installed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tessary::test {

// Links every entry of `from` into `into`, leaving out `without` (a path relative to `from`,
// such as "Qt/labs/folderlistmodel"); the folders on the way to it are made, not linked.
// False when a link cannot be made.
inline bool mirrorQmlModules(const QString& from, const QString& into, const QString& without) {
    if (!QDir().mkpath(into)) return false;
    const QString first = without.section(QLatin1Char('/'), 0, 0);
    const QString rest = without.section(QLatin1Char('/'), 1);
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = into + QLatin1Char('/') + e.fileName();
        if (e.fileName() != first) {
            if (!QFile::link(e.filePath(), target)) return false;
        } else if (!rest.isEmpty() && !mirrorQmlModules(e.filePath(), target, rest)) {
            return false;
        }
    }
    return true;
}

}  // namespace tessary::test
