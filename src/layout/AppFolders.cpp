/*
 * Finds the recordings folder and carries over one stored under the former name. The first call of
 * movies() runs the migration on the videos folder and keeps the resulting path for the process.
 * Since the new path is returned even when the move fails, callers cannot tell from it that
 * recordings stayed behind; only the log shows it.
 */
#include "layout/AppFolders.h"

#include "layout/LayoutLog.h"
#include "platform/files/Files.h"

#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace tessary {

QString AppFolders::migrateRecordingsFolder(const QString& moviesFolder) {
    namespace fs = std::filesystem;
    const QString newPath = files::appendingPathComponent(moviesFolder, QStringLiteral("Brimvo Studio"));
    const QString oldPath = files::appendingPathComponent(moviesFolder, QStringLiteral("Tessary"));
    const fs::path next = newPath.toStdString(), former = oldPath.toStdString();

    std::error_code error;
    // symlink_status looks at the entry itself, so a link left by an earlier move is seen as a
    // link and not moved again.
    const auto formerStatus = fs::symlink_status(former, error);
    const bool formerIsLink = !error && fs::is_symlink(formerStatus);
    // Anything at the new name, even a dangling link, wins.
    if (fs::exists(fs::symlink_status(next, error))) return newPath;
    if (!fs::exists(formerStatus) || formerIsLink) return newPath;

    fs::rename(former, next, error);
    if (error) {
        qCWarning(logLayout) << "recordings folder not moved:" << QString::fromStdString(error.message());
        return newPath;
    }
    // Must follow the rename, which frees the former name. A failure here leaves the move in
    // place, and later runs don't retry the link because the new name then exists.
    fs::create_directory_symlink(next, former, error);
    if (error)
        qCWarning(logLayout) << "no link left at the former recordings folder:" << QString::fromStdString(error.message());
    else qCInfo(logLayout) << "recordings folder moved to" << newPath;
    return newPath;
}

QString AppFolders::movies() {
    // A function-local static: initialised once, other first readers wait.
    static const QString folder = [] {
        const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation);
        const QString videos = locations.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)
                                                   : locations.first();
        return migrateRecordingsFolder(videos);
    }();
    return folder;
}

}  // namespace tessary
