#include "platform/files/TemporaryJournal.h"

#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace tessary::files {

namespace {
const QString noteExtension = QStringLiteral("path");
}

TemporaryJournal::TemporaryJournal(QString folder) : m_folder(std::move(folder)) {}

TemporaryJournal TemporaryJournal::exports() {
    return TemporaryJournal(appendingPathComponent(cacheFolder(), QStringLiteral("exports-in-progress")));
}

std::optional<OwnTemporary> TemporaryJournal::note(const QString& temporary) const {
    if (auto made = ensureFolder(m_folder); !made) {
        qCWarning(logPlatform) << "cannot note the temporary" << temporary << "in" << m_folder;
        return std::nullopt;
    }
    // The note's own name is an own temporary's, so notes never collide and stay claimed.
    auto created = createOwnTemporary(appendingPathComponent(m_folder, QStringLiteral("export")), noteExtension);
    if (!created) {
        qCWarning(logPlatform) << "cannot note the temporary" << temporary << created.error().detail;
        return std::nullopt;
    }
    std::optional<OwnTemporary> note = *created;
    const QByteArray path = QFile::encodeName(temporary);
    qsizetype at = 0;
    while (at < path.size()) {
        const ssize_t n = ::write(note->claim, path.constData() + at, std::size_t(path.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            qCWarning(logPlatform) << "cannot note the temporary" << temporary << "in" << m_folder;
            forget(note);
            return std::nullopt;
        }
        at += n;
    }
    return note;
}

void TemporaryJournal::forget(std::optional<OwnTemporary>& note) {
    if (!note) return;
    // Removed while still claimed, so no clean reads it half gone.
    ::unlink(QFile::encodeName(note->path).constData());
    ::close(note->claim);
    note.reset();
}

int TemporaryJournal::removeAbandoned() const {
    int removed = 0;
    const QDir dir(m_folder);
    const QStringList notes = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : notes) {
        if (!isOwnTemporaryName(name) || !name.endsWith(QLatin1Char('.') + noteExtension)) continue;
        const QByteArray note = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(note.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A claimed note is a running process's.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray content(4096, Qt::Uninitialized);
        const ssize_t n = ::read(fd, content.data(), std::size_t(content.size()));
        content.truncate(n > 0 ? qsizetype(n) : 0);
        const QString temporary = QFile::decodeName(content);
        // Only a temporary of ours, named in full, is removed, and only when no one claims it.
        bool keep = false;
        if (temporary.startsWith(QLatin1Char('/')) && isOwnTemporaryName(fileName(temporary))) {
            if (removeAbandonedTemporary(temporary)) {
                ++removed;
            } else {
                // Still there as a file of its own: a running writer claims it.
                const QFileInfo left(temporary);
                keep = left.isFile() && !left.isSymLink();
            }
        }
        if (!keep) ::unlink(note.constData());
        ::close(fd);
    }
    return removed;
}

}  // namespace tessary::files
