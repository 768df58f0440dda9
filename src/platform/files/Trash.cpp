#include "platform/files/Trash.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessary::files {

Result<QString, FileError> moveToTrash(const QString& path) {
    // The home Trash lives in the data folder; Qt does not make that folder itself.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) QDir().mkpath(data);
    QString where;
    if (!QFile::moveToTrash(path, &where))
        return FileError{FileError::Code::cannotWrite, path, QStringLiteral("the Trash refused the item")};
    if (!QDir::isRelativePath(where)) return where;

    // A relative place means no Trash folder was found: the item sits in "./files" with its
    // record in "./info". Put it back and clear what was made (only if empty).
    const QString strayFile = QDir::current().absoluteFilePath(where);
    const QString name = QFileInfo(strayFile).fileName();
    const QString strayFolder = QFileInfo(strayFile).absolutePath();
    const QString infoFolder = QDir::cleanPath(QDir(strayFolder).absoluteFilePath(QStringLiteral("../info")));
    const bool restored = QFile::rename(strayFile, path);
    QFile::remove(QDir(infoFolder).absoluteFilePath(name + QStringLiteral(".trashinfo")));
    QDir().rmdir(strayFolder);
    QDir().rmdir(infoFolder);
    qCWarning(logPlatform) << "no Trash folder could be set up;" << (restored ? "the item stays at" : "the item is at")
                           << (restored ? path : strayFile);
    return FileError{FileError::Code::cannotWrite, path, QStringLiteral("no Trash folder could be set up")};
}

}  // namespace tessary::files
