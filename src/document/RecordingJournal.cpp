/*
 * Keeps a log of a running recording on disk and turns it into sidecars if the recording is
 * killed. During a take, create() opens and locks the file and append() adds one line per
 * checkpoint, with m_length marking where the last whole line ends. Afterwards recoverLeftovers()
 * locks the journals nobody holds, merges their lines through read() and Entries::append(), and
 * passes the result to saveSidecars(). The lock belongs to the open descriptor, so both sides keep
 * that descriptor open until their work on the file is over.
 */
#include "document/RecordingJournal.h"

#include "document/CameraTrackStore.h"
#include "document/DocumentLog.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"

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

constexpr const char* journalScreenMovie = ".screen.mov";
constexpr const char* journalCameraMovie = ".camera.mov";

QString journalErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The size of a regular file at `path`, not following a link; -1 when there is none, -2 for
// anything but a regular file.
std::int64_t journalledFileSize(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return -1;
    return S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : -2;
}

// The size of a movie a killed take left, counted as 0 when it holds no media: a take killed
// between its header and its first fragment left only the header, which plays nothing, as an
// empty file does. -1 when it is missing, -2 when it is not a regular file.
std::int64_t journalledMediaSize(const QString& path) {
    const std::int64_t bytes = journalledFileSize(QFile::encodeName(path));
    // Missing, irregular and empty files keep their code here, so only a regular file with bytes
    // in it is probed as a movie.
    if (bytes <= 0) return bytes;
    // Only a header that reads as one and describes nothing recorded counts: a file that cannot
    // be read as a movie at all is kept for the user to judge.
    auto info = MovieInfo::probe(path);
    return info && info->noMedia ? 0 : bytes;
}

template <class T>
void appendJournalled(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// Lists grow at the end while flags and the look are replaced by the later ones, so stretches must
// be appended in the order they were recorded. A track or description seen for the first time is
// taken whole.
void RecordingJournal::Entries::append(Entries&& later) {
    appendJournalled(cameraRegions, std::move(later.cameraRegions));
    if (later.cursorTrack) {
        if (!cursorTrack) {
            cursorTrack = std::move(later.cursorTrack);
        } else {
            CursorTrack& t = *cursorTrack;
            CursorTrack& l = *later.cursorTrack;
            t.showsCursor = l.showsCursor;
            appendJournalled(t.t, std::move(l.t));
            appendJournalled(t.x, std::move(l.x));
            appendJournalled(t.y, std::move(l.y));
            appendJournalled(t.s, std::move(l.s));
            appendJournalled(t.k, std::move(l.k));
            t.v.insert(t.v.end(), l.v.begin(), l.v.end());
            appendJournalled(t.clicks, std::move(l.clicks));
        }
    }
    if (later.sourceInfo) {
        if (!sourceInfo) {
            sourceInfo = std::move(later.sourceInfo);
        } else {
            appendJournalled(sourceInfo->frames, std::move(later.sourceInfo->frames));
            sourceInfo->look = std::move(later.sourceInfo->look);
            sourceInfo->hasScreen = later.sourceInfo->hasScreen;
            sourceInfo->hasCamera = later.sourceInfo->hasCamera;
            sourceInfo->pointerInPicture = later.sourceInfo->pointerInPicture;
        }
    }
}

Json toJson(const RecordingJournal::Entries& entries) {
    JsonObjectWriter w;
    // An empty list is left out of the line, and the reader turns the missing key back into an
    // empty list.
    if (!entries.cameraRegions.empty()) w.add("camera", entries.cameraRegions);
    return w.add("cursor", entries.cursorTrack).add("sources", entries.sourceInfo).take();
}

void fromJson(const Json& json, RecordingJournal::Entries& entries) {
    JsonObjectReader r(json);
    entries.cameraRegions = r.value<std::vector<CameraRegion>>("camera", {});
    entries.cursorTrack = r.optional<CursorTrack>("cursor");
    entries.sourceInfo = r.optional<SourceInfo>("sources");
}

RecordingJournal::RecordingJournal(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}

// The source is left with -1, so its destructor does not close the descriptor and drop the claim
// the new object now holds. Its append() then fails and its remove() does nothing.
RecordingJournal::RecordingJournal(RecordingJournal&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_length(other.m_length),
      m_failureLogged(other.m_failureLogged) {}

RecordingJournal::~RecordingJournal() {
    if (m_fd >= 0) ::close(m_fd);
}

Result<RecordingJournal, DocumentError> RecordingJournal::create(const QString& moviePath) {
    auto path = files::preparedSidecarPath(moviePath, suffix);
    if (!path) return DocumentError{DocumentError::Code::cannotCreateFolder, path.error().path, path.error().detail};
    const QByteArray local = QFile::encodeName(*path);
    // O_EXCL refuses a journal that already exists, and O_APPEND puts each write at the current
    // end, also after a failed line was cut off. O_CLOEXEC keeps a program started during the take
    // from inheriting the descriptor, which would hold the claim after the recorder has died.
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return DocumentError{DocumentError::Code::cannotWrite, *path, journalErrnoText(errno)};
    // A recovery scan may claim the new file between the open and this call. The take then gets an
    // error instead of waiting, and the file it made is removed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close and unlink may overwrite errno.
        const int err = errno;
        ::close(fd);
        ::unlink(local.constData());
        return DocumentError{DocumentError::Code::cannotWrite, *path, journalErrnoText(err)};
    }
    return RecordingJournal(*path, fd);
}

Status<DocumentError> RecordingJournal::append(const Entries& entries) {
    if (m_fd < 0) return DocumentError{DocumentError::Code::cannotWrite, m_path, QStringLiteral("removed")};
    auto text = encodeJsonText(entries);
    if (!text)
        return DocumentError{DocumentError::Code::cannotEncode, m_path, QString::fromStdString(text.error().message())};
    // The line break marks a line as whole: read() decodes only what ends in one, and compact JSON
    // holds none of its own.
    text->push_back('\n');
    // Cuts back to m_length, which still excludes the failing line: with 300 bytes of whole lines
    // and 120 of a new one written, the file returns to 300 and the next append starts there.
    const auto failed = [&](int err) -> Status<DocumentError> {
        // What reached the file of this line goes, so the next line starts on a line of its own.
        if (::ftruncate(m_fd, off_t(m_length)) != 0)
            qCWarning(logDocument) << "cannot cut the journal back to its last line:" << m_path << journalErrnoText(errno);
        // Only the first failure of a journal is logged, so a disk that stays full does not add a
        // warning at every checkpoint.
        if (!std::exchange(m_failureLogged, true))
            qCWarning(logDocument) << "cannot append to the recording's journal:" << m_path << journalErrnoText(err);
        return DocumentError{DocumentError::Code::cannotWrite, m_path, journalErrnoText(err)};
    };
    const char* at = text->data();
    std::size_t left = text->size();
    // A write may take only part of the line, so the rest is offered again; one interrupted by a
    // signal is simply repeated. A result of 0 sets no errno and is reported as a full disk.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed(n < 0 ? errno : ENOSPC);
        at += n;
        left -= std::size_t(n);
    }
    if (::fdatasync(m_fd) != 0) return failed(errno);
    // Counted only once the flush has succeeded, so a line that was written but not flushed is cut
    // off as well.
    m_length += std::int64_t(text->size());
    return {};
}

// A second call does nothing, and append() is refused from here on.
void RecordingJournal::remove() {
    if (m_fd < 0) return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);  // the claim goes after the file
    m_fd = -1;
}

// Works by path and takes no lock, so recoverLeftovers() can call it while holding the claim. An
// empty journal gives empty entries, not an error.
Result<RecordingJournal::Entries, DocumentError> RecordingJournal::read(const QString& moviePath) {
    const QString path = files::sidecarPath(moviePath, suffix);
    auto bytes = files::readAll(path);
    if (!bytes) return DocumentError{DocumentError::Code::cannotRead, path, bytes.error().detail};
    Entries merged;
    qsizetype at = 0;
    // Each pass handles the bytes up to the next line break. In a file of two whole lines and half
    // a third, the search after the second finds no break and the loop ends without decoding the
    // rest.
    for (qsizetype end; (end = bytes->indexOf('\n', at)) >= 0; at = end + 1) {
        auto line = decodeJson<Entries>(std::string_view(bytes->constData() + at, std::size_t(end - at)));
        if (!line) {
            qCWarning(logDocument) << "the recording's journal is damaged from byte" << at << "on:" << path
                                   << QString::fromStdString(line.error().message());
            break;
        }
        merged.append(std::move(*line));
    }
    return merged;
}

// A failed save does not stop the others, so as many sidecars as possible reach the disk; later
// errors are dropped in favour of the first.
Status<DocumentError> RecordingJournal::saveSidecars(const Entries& entries, const QString& moviePath) {
    Status<DocumentError> first;
    const auto keep = [&](Status<DocumentError> saved) {
        if (!saved && first) first = std::move(saved);
    };
    keep(CameraTrackStore::save(entries.cameraRegions, moviePath));
    if (entries.cursorTrack) keep(CursorTrackStore::save(*entries.cursorTrack, moviePath));
    if (const auto& s = entries.sourceInfo; s && !s->frames.empty() && (s->hasScreen || s->hasCamera))
        keep(SourceStore::save(*s, moviePath));
    return first;
}

bool RecordingJournal::isRecording(const QString& moviePath) {
    const QByteArray path = QFile::encodeName(files::sidecarPath(moviePath, suffix));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock is refused while someone holds the exclusive one, and two such checks at once
    // do not mistake each other for a recording. The exclusive claim of a recovery scan also
    // counts as recording here. Closing the descriptor gives back a lock that was granted.
    const bool claimed = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return claimed;
}

int RecordingJournal::recoverLeftovers(const QString& folder) {
    const QString editsFolder = files::appendingPathComponent(folder, QStringLiteral(".edits"));
    const QString ending = QLatin1String(suffix);
    const QStringList names = QDir(editsFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    int done = 0;
    for (const QString& name : names) {
        // A file named just ".journal" has no movie name in front of the ending. Otherwise
        // chopping the ending gives the movie: "a.mov.journal" belongs to "a.mov".
        if (!name.endsWith(ending) || name.size() == ending.size()) continue;
        const QString journalPath = files::appendingPathComponent(editsFolder, name);
        const QByteArray journalLocal = QFile::encodeName(journalPath);
        const int fd = ::open(journalLocal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // a symbolic link (O_NOFOLLOW), or gone already
        struct stat st {};
        // Claimed: a recording writes it right now, here or in another process. Held until
        // done, so two scans never work on one journal.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const QString moviePath = files::appendingPathComponent(folder, name.chopped(ending.size()));
        const QByteArray movieLocal = QFile::encodeName(moviePath);
        const std::int64_t movieBytes = journalledMediaSize(moviePath);
        // Only a failed sidecar save clears this, so a journal whose movie is missing or is not a
        // regular file is removed too.
        bool finished = true;
        // The take's source movies killed before their own first fragment hold nothing: they
        // go whatever became of the movie, and whether or not a checkpoint came to name them.
        const auto sourceKept = [&](const char* source) {
            const QString sourcePath = files::sidecarPath(moviePath, source);
            const std::int64_t bytes = journalledMediaSize(sourcePath);
            if (bytes == 0) ::unlink(QFile::encodeName(sourcePath).constData());
            return bytes > 0;
        };
        // Both run before the movie is looked at, because each call also deletes an empty source
        // movie; joining them in one condition could skip the second.
        const bool screenKept = sourceKept(journalScreenMovie);
        const bool cameraKept = sourceKept(journalCameraMovie);
        if (movieBytes == 0) {
            // Killed before its first fragment (empty, or its header alone): nothing of the take
            // can play.
            ::unlink(movieLocal.constData());
            // This pass takes the source movies that do hold media, which the check above left in
            // place. Anything but a regular file gives a negative size and stays.
            for (const char* source : {journalScreenMovie, journalCameraMovie}) {
                const QByteArray sourceLocal = QFile::encodeName(files::sidecarPath(moviePath, source));
                if (journalledFileSize(sourceLocal) >= 0) ::unlink(sourceLocal.constData());
            }
            qCInfo(logDocument) << "removed a recording killed before it held any media:" << moviePath;
        } else if (movieBytes > 0) {
            auto entries = read(moviePath);
            if (entries && entries->sourceInfo) {
                SourceInfo& s = *entries->sourceInfo;
                // The journal may name a source movie that was just deleted or never appeared, so
                // both the file and the flag must agree. With neither source left, saveSidecars()
                // writes no sources description.
                s.hasScreen = screenKept && s.hasScreen;
                s.hasCamera = cameraKept && s.hasCamera;
            }
            if (entries) {
                if (auto saved = saveSidecars(*entries, moviePath); !saved) {
                    // The journal stays, and the next scan saves all its sidecars again from the
                    // start.
                    finished = false;
                    qCWarning(logDocument)
                        << "the sidecars of a killed recording could not be saved; trying again later:" << saved.error().path
                        << saved.error().detail;
                } else {
                    qCInfo(logDocument) << "saved the sidecars of a killed recording from its journal:" << moviePath;
                }
            }
        }
        // The name goes while the claim is still held, so no other scan can take up the finished
        // journal in between. A journal that cannot be deleted is not counted.
        if (finished && ::unlink(journalLocal.constData()) == 0) ++done;
        ::close(fd);
    }
    return done;
}

}  // namespace tessary
