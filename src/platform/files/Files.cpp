#include "platform/files/Files.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>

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
    case Code::notFile: return QStringLiteral("It is not a file: a pipe, device or folder is never read.");
    case Code::tooLarge: return QStringLiteral("The file is too large to be read.");
    }
    return {};
}

namespace files {

namespace {

QString systemErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

const QString atomicTempExtension = QStringLiteral("part");
// What sets the application's temporaries apart from every file a person names: a marker no one
// types, followed by 128 random bits.
const QString ownTempMarker = QStringLiteral(".brimvo-studio-temp-");
constexpr qsizetype ownTempRandomLength = 32;

QString randomHex() {
    QRandomGenerator* random = QRandomGenerator::system();
    return QStringLiteral("%1%2")
        .arg(random->generate64(), 16, 16, QLatin1Char('0'))
        .arg(random->generate64(), 16, 16, QLatin1Char('0'));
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

QString ownTemporaryName(const QString& targetName, const QString& random, const QString& extension, qsizetype nameLimit) {
    const QString tail = ownTempMarker + random + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    QString base = targetName;
    const qsizetype room = nameLimit - 1 - tail.toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return QLatin1Char('.') + base + tail;
}

bool isOwnTemporaryName(const QString& fileName) {
    if (!fileName.startsWith(QLatin1Char('.'))) return false;
    const qsizetype marker = fileName.lastIndexOf(ownTempMarker);
    if (marker < 1) return false;
    const qsizetype random = marker + ownTempMarker.size();
    const qsizetype end = random + ownTempRandomLength;
    if (fileName.size() < end) return false;
    for (qsizetype i = random; i < end; ++i) {
        const QChar c = fileName[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    }
    if (end == fileName.size()) return true;
    // Then only the extension: letters and digits after one dot.
    if (fileName[end] != QLatin1Char('.') || end + 1 == fileName.size()) return false;
    for (qsizetype i = end + 1; i < fileName.size(); ++i)
        if (!fileName[i].isLetterOrNumber() || fileName[i].unicode() > 0x7f) return false;
    return true;
}

namespace {

Result<OwnTemporary, FileError> createOwnTemporary(const QString& target, const QString& extension, mode_t mode) {
    const QString folder = parentFolder(target);
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = appendingPathComponent(folder, ownTemporaryName(fileName(target), randomHex(), extension,
                                                                             limit > 0 ? qsizetype(limit) : 255));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return FileError{FileError::Code::cannotWrite, path, systemErrorText(errno)};
        }
        if (claimTemporary(fd)) return OwnTemporary{path, fd};
        ::close(fd);
    }
    return FileError{FileError::Code::exists, folder, QStringLiteral("no free temporary name")};
}

}  // namespace

Result<OwnTemporary, FileError> createOwnTemporary(const QString& target, const QString& extension) {
    return createOwnTemporary(target, extension, 0600);
}

Status<FileError> writeAtomically(const QString& path, const QByteArray& data) {
    // A symbolic link stays a link: the file it points to is the one replaced.
    QString target = path;
    if (const QFileInfo info(path); info.isSymLink() && info.exists()) target = info.canonicalFilePath();
    const QByteArray native = QFile::encodeName(target);
    const auto failure = [&](int err) { return FileError{FileError::Code::cannotWrite, path, systemErrorText(err)}; };

    // Made as any file of the user is (0666 less the umask), the file it replaces' mode is set below.
    auto made = createOwnTemporary(target, atomicTempExtension, 0666);
    if (!made) return FileError{FileError::Code::cannotWrite, path, made.error().detail};
    const QString temp = made->path;
    // The claim lives on its own descriptor (the same open file), so that `fd` can be closed, and
    // its errors checked, before the rename while the file stays claimed until it has its name.
    struct Claim {
        int fd;
        ~Claim() {
            if (fd >= 0) ::close(fd);
        }
    } claim{made->claim};
    int fd = ::dup(claim.fd);
    if (fd < 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(temp).constData());
        return failure(err);
    }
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
    return fileName.endsWith(QLatin1Char('.') + atomicTempExtension) && isOwnTemporaryName(fileName);
}

bool removeAbandonedTemporary(const QString& path) {
    if (!isOwnTemporaryName(fileName(path))) return false;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // a symbolic link (O_NOFOLLOW), or gone already
    struct stat held {};
    struct stat named {};
    // Removed while held claimed, and only when the name still is the file claimed.
    const bool removed = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::lstat(native.constData(), &named) == 0 && named.st_dev == held.st_dev &&
                         named.st_ino == held.st_ino && ::unlink(native.constData()) == 0;
    ::close(fd);
    if (removed) qCInfo(logPlatform) << "removed the temporary file of an interrupted save or export" << path;
    return removed;
}

int removeAbandonedTemporaries(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names)
        if (isOwnTemporaryName(name) && removeAbandonedTemporary(dir.filePath(name))) ++removed;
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

Result<int, FileError> openRegularFile(const QString& path) {
    // O_NONBLOCK makes the open of a pipe return at once, so it can be looked at and refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A socket, or a device with nothing behind it, cannot be opened at all.
    if (fd < 0 && errno == ENXIO) {
        qCWarning(logPlatform) << "not reading" << path << "- it is a socket and not a file";
        return FileError{FileError::Code::notFile, path, QStringLiteral("it is a socket, not a file")};
    }
    if (fd < 0) return FileError{FileError::Code::cannotRead, path, systemErrorText(errno)};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return FileError{FileError::Code::cannotRead, path, systemErrorText(err)};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        const char* kind = S_ISFIFO(st.st_mode)   ? "a pipe"
                           : S_ISDIR(st.st_mode)  ? "a folder"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "a device";
        qCWarning(logPlatform) << "not reading" << path << "- it is" << kind << "and not a file";
        return FileError{FileError::Code::notFile, path, QStringLiteral("it is %1, not a file").arg(QLatin1String(kind))};
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<QByteArray, FileError> readAll(const QString& path, qint64 maxBytes) {
    auto fd = openRegularFile(path);
    if (!fd) return fd.error();
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return FileError{FileError::Code::cannotRead, path, file.errorString()};
    }
    if (file.size() > maxBytes)
        return FileError{FileError::Code::tooLarge, path, QStringLiteral("the file holds more than %1 bytes").arg(maxBytes)};
    // The file as it stands at the open; one byte past its size lets one that has grown past the
    // bound since be refused.
    QByteArray bytes = file.read(
        std::min(file.size() + 1, maxBytes == std::numeric_limits<qint64>::max() ? maxBytes : maxBytes + 1));
    if (file.error() != QFileDevice::NoError) return FileError{FileError::Code::cannotRead, path, file.errorString()};
    if (bytes.size() > maxBytes)
        return FileError{FileError::Code::tooLarge, path, QStringLiteral("the file holds more than %1 bytes").arg(maxBytes)};
    return bytes;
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
