/*
 * Gives a movie rewrite a claimed temporary file that either replaces the movie or disappears.
 * create() hands the path and the claiming descriptor to the object, commit() renames the file
 * over the movie, and the destructor unlinks it unless that rename succeeded, then closes the
 * descriptor. removeLeftovers() clears what earlier runs left, relying on the name form and the
 * claim.
 */
#include "platform/media/RewriteTempFile.h"

#include <QDir>
#include <QFile>

#include <unistd.h>
#include <utility>

namespace tessary {

namespace {
const QString tempExtension = QStringLiteral("tmp");
}  // namespace

QString RewriteTempFile::nameFor(const QString& movieFileName, const QString& unique) {
    return files::ownTemporaryName(movieFileName, unique, tempExtension);
}

bool RewriteTempFile::isTempName(const QString& fileName) {
    return fileName.endsWith(QLatin1Char('.') + tempExtension) && files::isOwnTemporaryName(fileName);
}

Result<RewriteTempFile, FileError> RewriteTempFile::create(const QString& moviePath) {
    auto own = files::createOwnTemporary(moviePath, tempExtension);
    if (!own) return own.error();
    return RewriteTempFile(own->path, moviePath, own->claim);
}

RewriteTempFile::RewriteTempFile(QString path, QString moviePath, int fd)
    : m_path(std::move(path)), m_moviePath(std::move(moviePath)), m_fd(fd) {}

// The source is left with descriptor -1 and marked committed, so its destructor neither unlinks
// the file nor closes the claim now held here.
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
        // Hidden files must be asked for, or entryList would leave out names starting with a dot.
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QString& name : names)
            if (isTempName(name) && files::removeAbandonedTemporary(dir.filePath(name))) ++removed;
    }
    return removed;
}

}  // namespace tessary
