#include "platform/files/Files.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

QString FileError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::cannotCreateFolder: return QStringLiteral("The folder could not be created.");
    case Code::cannotWrite: return QStringLiteral("The file could not be written.");
    case Code::cannotRead: return QStringLiteral("The file could not be read.");
    case Code::exists: return QStringLiteral("The file already exists.");
    case Code::unsafeFolder: return QStringLiteral("The temporary folder is not private.");
    }
    return {};
}

namespace files {

Status<FileError> writeAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return FileError{FileError::Code::cannotWrite, path, file.errorString()};
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return FileError{FileError::Code::cannotWrite, path, file.errorString()};
    }
    if (!file.commit()) return FileError{FileError::Code::cannotWrite, path, file.errorString()};
    // The commit flushed the file and renamed it; the folder's new entry is flushed here.
    if (auto synced = syncToDisk(parentFolder(path)); !synced)
        qCWarning(logPlatform) << "cannot flush the folder of" << path << synced.error().detail;
    return {};
}

Status<FileError> syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileError{FileError::Code::cannotWrite, path, QString::fromLocal8Bit(std::strerror(errno))};
    const int synced = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (synced != 0) return FileError{FileError::Code::cannotWrite, path, QString::fromLocal8Bit(std::strerror(err))};
    return {};
}

Status<FileError> renameDurably(const QString& from, const QString& to) {
    if (auto synced = syncToDisk(from); !synced) return synced.error();
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return FileError{FileError::Code::cannotWrite, to, QString::fromLocal8Bit(std::strerror(errno))};
    // The file is in place now; a folder that cannot be flushed is logged, not a failure.
    if (auto synced = syncToDisk(parentFolder(to)); !synced)
        qCWarning(logPlatform) << "cannot flush the folder of" << to << synced.error().detail;
    return {};
}

Result<QByteArray, FileError> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return FileError{FileError::Code::cannotRead, path, file.errorString()};
    return file.readAll();
}

Status<FileError> ensureFolder(const QString& path) {
    QFileInfo info(path);
    if (info.isDir()) return {};
    if (!QDir().mkpath(path)) return FileError{FileError::Code::cannotCreateFolder, path, {}};
    return {};
}

QString sidecarFolder(const QString& moviePath) {
    return appendingPathComponent(parentFolder(moviePath), QStringLiteral(".edits"));
}

QString sidecarPath(const QString& moviePath, std::string_view suffix) {
    return appendingPathComponent(sidecarFolder(moviePath),
                                  fileName(moviePath) + QString::fromUtf8(suffix.data(), qsizetype(suffix.size())));
}

Result<QString, FileError> preparedSidecarPath(const QString& moviePath, std::string_view suffix) {
    auto made = ensureFolder(sidecarFolder(moviePath));
    if (!made) return made.error();
    return sidecarPath(moviePath, suffix);
}

QString fileName(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    return slash < 0 ? p : p.mid(slash + 1);
}

QString parentFolder(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return p.left(slash);
}

QString pathExtension(const QString& path) {
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot + 1);
}

QString deletingPathExtension(const QString& path) {
    const QString ext = pathExtension(path);
    if (ext.isEmpty()) return path;
    QString p = path;
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p.left(p.size() - ext.size() - 1);
}

QString appendingPathExtension(const QString& path, const QString& extension) {
    if (extension.isEmpty()) return path;
    QString p = path;
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p + '.' + extension;
}

QString appendingPathComponent(const QString& folder, const QString& name) {
    if (folder.endsWith('/')) return folder + name;
    return folder + '/' + name;
}

QString cacheFolder() {
    return appendingPathComponent(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                                  QStringLiteral("brimvo-studio"));
}

Result<QString, FileError> privateTempFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir()) base = QDir::tempPath();
    const QString path = appendingPathComponent(base, QStringLiteral("brimvo-studio-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return FileError{FileError::Code::cannotCreateFolder, path, QString::fromLocal8Bit(std::strerror(errno))};
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return FileError{FileError::Code::cannotCreateFolder, path, QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0777) != 0700) {
        qCWarning(logPlatform) << "refusing temporary folder" << path;
        return FileError{FileError::Code::unsafeFolder, path, QStringLiteral("not a private folder of this user")};
    }
    return path;
}

Status<FileError> createExclusively(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        return FileError{err == EEXIST ? FileError::Code::exists : FileError::Code::cannotWrite, path,
                         QString::fromLocal8Bit(std::strerror(err))};
    }
    ::close(fd);
    return {};
}

Result<QString, FileError> createTempFile(const QString& prefix, const QString& suffix) {
    auto folder = privateTempFolder();
    if (!folder) return folder.error();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = prefix + QString::number(QRandomGenerator::system()->generate64(), 36) + suffix;
        const QString path = appendingPathComponent(*folder, name);
        auto made = createExclusively(path);
        if (made) return path;
        if (made.error().code != FileError::Code::exists) return made.error();
    }
    return FileError{FileError::Code::exists, *folder, QStringLiteral("no free temporary name")};
}

} // namespace files
} // namespace tessary
