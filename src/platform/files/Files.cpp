#include "platform/files/Files.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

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
    case Code::nameTooLong: return QStringLiteral("The name is too long.");
    case Code::notPermitted: return QStringLiteral("You don't have permission to save files in that folder.");
    case Code::isFolder: return QStringLiteral("A folder has that name.");
    case Code::noFolder: return QStringLiteral("The folder does not exist.");
    }
    return {};
}

namespace files {

namespace {

QString systemErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The temporary file a write goes to first, beside its destination: ".<name>.<random>.part", the
// name shortened at a character boundary so the whole stays within a file name's 255 bytes.
QString atomicTempPath(const QString& path) {
    const QString tail = QLatin1Char('.') + QString::number(QRandomGenerator::system()->generate64(), 36) +
                         QStringLiteral(".part");
    QString base = fileName(path);
    const qsizetype room = 255 - 1 - tail.size();
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return appendingPathComponent(parentFolder(path), QLatin1Char('.') + base + tail);
}

// Writes all of `data` to `fd`, through short writes and interruptions; the errno of a failure.
int writeFully(int fd, const QByteArray& data) {
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        at += n;
        left -= n;
    }
    return 0;
}

}  // namespace

Status<FileError> writeAtomically(const QString& path, const QByteArray& data) {
    // A symbolic link stays a link: the file it points to is the one replaced.
    QString target = path;
    if (const QFileInfo info(path); info.isSymLink() && info.exists()) target = info.canonicalFilePath();
    const QByteArray native = QFile::encodeName(target);
    const auto failure = [&](int err) { return FileError{FileError::Code::cannotWrite, path, systemErrorText(err)}; };

    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = atomicTempPath(target);
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failure(errno);
    }
    if (fd < 0) return failure(EEXIST);
    const QByteArray nativeTemp = QFile::encodeName(temp);
    const auto abandon = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(nativeTemp.constData());
        qCWarning(logPlatform) << "cannot write" << path << systemErrorText(err);
        return failure(err);
    };
    // The replacement keeps the permissions of the file it replaces.
    struct stat old {};
    if (::stat(native.constData(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0)
        qCWarning(logPlatform) << "cannot keep the permissions of" << path << systemErrorText(errno);
    // Every step is checked before the rename: a full disk may refuse the data at the write, at
    // the flush or at the close, and the old file must stay whole until the new one is.
    if (const int err = writeFully(fd, data); err != 0) return abandon(err);
    // (A file system that cannot flush at all says EINVAL; its data went as far as it can go.)
    if (::fsync(fd) != 0 && errno != EINVAL) return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon(errno);
    if (::rename(nativeTemp.constData(), native.constData()) != 0) return abandon(errno);
    // The file is in place; a folder that cannot be flushed is logged, not a failure.
    if (auto synced = syncToDisk(parentFolder(target)); !synced)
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

Status<FileError> checkCanSave(const QString& path) {
    const auto failed = [&path](int err) {
        const FileError::Code code = err == ENAMETOOLONG                             ? FileError::Code::nameTooLong
                                     : err == EACCES || err == EPERM || err == EROFS ? FileError::Code::notPermitted
                                     : err == EISDIR                                 ? FileError::Code::isFolder
                                     : err == ENOENT || err == ENOTDIR               ? FileError::Code::noFolder
                                                                                     : FileError::Code::cannotWrite;
        return FileError{code, path, QString::fromLocal8Bit(std::strerror(err))};
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return failed(EISDIR);
        // A file is replaced by one written beside it: the folder must take new files.
        if (::access(QFile::encodeName(parentFolder(path)).constData(), W_OK | X_OK) != 0) return failed(errno);
        return {};
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failed(errno);
    ::close(fd);
    ::unlink(native.constData());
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

}  // namespace files
}  // namespace tessary
