#include "platform/media/RewriteTempFile.h"

#include "platform/core/Uuid.h"
#include "platform/media/MediaLog.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessary {

namespace {
constexpr int maxNameBytes = 255;  // NAME_MAX of the file systems a recording lands on
const QString tempExtension = QStringLiteral(".tmp");

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
}  // namespace

QString RewriteTempFile::nameFor(const QString& movieFileName, const QString& unique) {
    const QString tail = QLatin1Char('.') + unique + tempExtension;
    const int room = maxNameBytes - 1 - int(tail.toUtf8().size());
    QString base = movieFileName;
    // Shortened a character at a time, so a name is never cut inside a character.
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return QLatin1Char('.') + base + tail;
}

bool RewriteTempFile::isTempName(const QString& fileName) {
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(tempExtension)) return false;
    const qsizetype uuidLength = 36;
    const qsizetype end = fileName.size() - tempExtension.size();
    if (end - uuidLength < 1 || fileName[end - uuidLength - 1] != QLatin1Char('.')) return false;
    return Uuid::parse(fileName.mid(end - uuidLength, uuidLength).toStdString()).has_value();
}

Result<RewriteTempFile, FileError> RewriteTempFile::create(const QString& moviePath) {
    const QString folder = files::parentFolder(moviePath);
    const QString name = files::fileName(moviePath);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString path = files::appendingPathComponent(folder,
                                                           nameFor(name, QString::fromStdString(Uuid::create().toString())));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return FileError{FileError::Code::cannotWrite, path, errnoText(errno)};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return FileError{FileError::Code::cannotWrite, path, errnoText(err)};
        }
        return RewriteTempFile(path, moviePath, fd);
    }
    return FileError{FileError::Code::exists, folder, QStringLiteral("no free temporary name")};
}

RewriteTempFile::RewriteTempFile(QString path, QString moviePath, int fd)
    : m_path(std::move(path)), m_moviePath(std::move(moviePath)), m_fd(fd) {}

RewriteTempFile::RewriteTempFile(RewriteTempFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_moviePath(std::move(other.m_moviePath)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_committed(std::exchange(other.m_committed, true)) {}

RewriteTempFile::~RewriteTempFile() {
    if (m_fd < 0) return;
    if (!m_committed) ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);  // drops the claim, after the file is gone or in place
}

Status<FileError> RewriteTempFile::commit() {
    auto renamed = files::renameDurably(m_path, m_moviePath);
    if (renamed) m_committed = true;
    return renamed;
}

int RewriteTempFile::removeLeftovers(const QString& folder) {
    int removed = 0;
    for (const QString& dirPath : {folder, files::appendingPathComponent(folder, QStringLiteral(".edits"))}) {
        const QDir dir(dirPath);
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QString& name : names) {
            if (!isTempName(name)) continue;
            const QByteArray path = QFile::encodeName(dir.filePath(name));
            const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;  // a symbolic link (O_NOFOLLOW), or gone already
            struct stat st {};
            // Claimed: a writer (here or in another process) is rewriting into it right now.
            const bool unclaimed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (unclaimed && ::unlink(path.constData()) == 0) {
                ++removed;
                qCInfo(logMedia) << "removed the temporary file of an interrupted finish" << dir.filePath(name);
            }
            ::close(fd);
        }
    }
    return removed;
}

}  // namespace tessary
