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
#include <sys/file.h>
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

const QString atomicTempExtension = QStringLiteral(".part");

// The temporary file a write goes to first, beside its destination: ".<name>.<random>.part", the
// name shortened at a character boundary so the whole stays within a file name's 255 bytes.
QString atomicTempPath(const QString& path) {
    const QString tail = QLatin1Char('.') + QString::number(QRandomGenerator::system()->generate64(), 36) +
                         atomicTempExtension;
    QString base = fileName(path);
    const qsizetype room = 255 - 1 - tail.size();
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return appendingPathComponent(parentFolder(path), QLatin1Char('.') + base + tail);
}

// Claims the temporary just created at `fd` for the write. False when a clean removed it before
// the claim was taken (it then has no name left): the write takes another one. A file system
// that cannot lock leaves the file unclaimed, and the clean leaves such files alone.
bool claimTemporary(int fd) {
    int locked;
    do {
        // Waits only for a clean that holds it this instant, to remove it.
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat st {};
    return locked != 0 || (::fstat(fd, &st) == 0 && st.st_nlink > 0);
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
        if (fd >= 0 && !claimTemporary(fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return failure(EEXIST);
    // The claim lives on its own descriptor (the same open file), so that `fd` can be closed, and
    // its errors checked, before the rename while the file stays claimed until it has its name.
    struct Claim {
        int fd;
        ~Claim() {
            if (fd >= 0) ::close(fd);
        }
    } claim{::dup(fd)};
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

bool isAtomicTempName(const QString& fileName) {
    // ".<name>.<random>.part": the random part is a 64-bit number in base 36.
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(atomicTempExtension)) return false;
    const qsizetype end = fileName.size() - atomicTempExtension.size();
    if (end < 2) return false;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'), end - 1);
    if (dot < 1 || end - dot - 1 < 1 || end - dot - 1 > 13) return false;
    for (qsizetype i = dot + 1; i < end; ++i) {
        const QChar c = fileName[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    }
    return true;
}

int removeAbandonedTemporaries(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (!isAtomicTempName(name)) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // a symbolic link (O_NOFOLLOW), or gone already
        struct stat held {};
        struct stat named {};
        // Removed while held claimed, and only when the name still is the file claimed.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.constData()) == 0) {
            ++removed;
            qCInfo(logPlatform) << "removed the temporary file of an interrupted save" << dir.filePath(name);
        }
        ::close(fd);
    }
    return removed;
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

unsigned newFileMode() {
    // The umask is shown in /proc (Linux 4.7 on); umask(2) itself can only be read by setting it,
    // which would change it for every thread for a moment.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return 0666u & ~mask;
            }
    }
    return 0644u;
}

Status<FileError> setNewFileMode(const QString& path) {
    if (::chmod(QFile::encodeName(path).constData(), mode_t(newFileMode())) != 0)
        return FileError{FileError::Code::cannotWrite, path, systemErrorText(errno)};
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
