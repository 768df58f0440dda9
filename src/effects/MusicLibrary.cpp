/*
 * Keeps a folder of songs as a flat Qt list model. The folder itself is the source of truth:
 * importing and removing change files on disk and then call reload(), which lists and probes the
 * folder on a pool thread and posts the sorted result back to the application's thread, where
 * publish() swaps it in. Changes therefore show up in the rows only after that queued call has
 * run. Preview state is a single path kept beside the list, so it survives a swap of the rows.
 */
#include "effects/MusicLibrary.h"

#include "effects/EffectsLog.h"
#include "effects/SongPreview.h"
#include "layout/AppFolders.h"
#include "platform/desktop/DesktopFiles.h"
#include "platform/files/Files.h"
#include "platform/files/Trash.h"
#include "platform/media/MovieInfo.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace tessary {

MusicLibrary::MusicLibrary(QString folder, QObject* parent) : QAbstractListModel(parent), m_folder(std::move(folder)) {
    // The list is there by the time the music pane first shows it.
    reload();
}

// Defaulted here, where SongPreview.h is included, because the unique_ptr in m_preview needs the
// complete type to delete it.
MusicLibrary::~MusicLibrary() = default;

MusicLibrary* MusicLibrary::shared() {
    // The application object owns the library and deletes it as its child; the QPointer then reads
    // null instead of dangling, and a later call would build a new one.
    static QPointer<MusicLibrary> library;
    if (!library) library = new MusicLibrary(musicFolder(), QCoreApplication::instance());
    return library;
}

QString MusicLibrary::musicFolder() { return files::appendingPathComponent(AppFolders::movies(), QStringLiteral("Music")); }

const QStringList& MusicLibrary::extensions() {
    static const QStringList list{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"),
                                  QStringLiteral("aac"), QStringLiteral("aif"), QStringLiteral("aiff"),
                                  QStringLiteral("caf")};
    return list;
}

// The extension is lowercased first, so "SONG.MP3" passes; the content is not looked at.
bool MusicLibrary::isAccepted(const QString& path) { return extensions().contains(files::pathExtension(path).toLower()); }

namespace {

// Compares names as a file manager does: runs of digits by their value, everything between
// them by the locale's collation without regard to case. (QCollator's own numeric mode is not
// honoured in every locale, the C locale of a session without LANG among them.)
int compareNames(const QString& a, const QString& b, const QCollator& collator) {
    // Walks both names chunk by chunk, each chunk a run of only digits or only non-digits, and the
    // first unequal pair decides. "Song 2" and "Song 10" tie on "Song ", then 2 has fewer digits
    // than 10 and sorts first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        qsizetype ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == digitA) ++ei;
        while (ej < b.size() && b[ej].isDigit() == digitB) ++ej;
        const QStringView ca = QStringView(a).mid(i, ei - i), cb = QStringView(b).mid(j, ej - j);
        int order = 0;
        if (digitA && digitB) {
            // By value: leading zeros aside, the longer number is the larger.
            qsizetype za = 0, zb = 0;
            while (za < ca.size() - 1 && ca[za] == u'0') ++za;
            while (zb < cb.size() - 1 && cb[zb] == u'0') ++zb;
            const QStringView va = ca.mid(za), vb = cb.mid(zb);
            order = va.size() != vb.size() ? (va.size() < vb.size() ? -1 : 1) : va.compare(vb);
        } else {
            order = collator.compare(ca, cb);
        }
        if (order != 0) return order < 0 ? -1 : 1;
        i = ei;
        j = ej;
    }
    // At least one name is used up here, so equal remainders mean both are; otherwise the name
    // that ran out, a prefix of the other, goes first. "01" and "1" compare equal.
    return (a.size() - i) == (b.size() - j) ? 0 : (i == a.size() ? -1 : 1);
}

}  // namespace

void MusicLibrary::sortTracks(std::vector<MusicTrack>& tracks) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto title = [](const MusicTrack& t) { return files::deletingPathExtension(files::fileName(t.path)); };
    // Stable, so titles that compare equal, such as the same song as mp3 and wav, keep the order
    // they came in.
    std::stable_sort(tracks.begin(), tracks.end(), [&](const MusicTrack& a, const MusicTrack& b) {
        return compareNames(title(a), title(b), collator) < 0;
    });
}

QString MusicLibrary::freeDestination(const QString& folder, const QString& fileName) {
    auto taken = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();  // a dangling link still holds the name
    };
    QString destination = files::appendingPathComponent(folder, fileName);
    const QString stem = files::deletingPathExtension(fileName);
    const QString extension = files::pathExtension(fileName);
    // Counting starts at 2 and goes on until a name is free: with "Song.mp3" and "Song 2.mp3"
    // taken, the result is "Song 3.mp3". The name is only found, not reserved, so the copy that
    // follows must itself refuse to overwrite.
    for (int counter = 2; taken(destination); ++counter) {
        QString name = stem + QLatin1Char(' ') + QString::number(counter);
        if (!extension.isEmpty()) name += QLatin1Char('.') + extension;
        destination = files::appendingPathComponent(folder, name);
    }
    return destination;
}

int MusicLibrary::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant MusicLibrary::data(const QModelIndex& index, int role) const {
    // Rejects invalid, out-of-range and child indexes, which keeps the access to m_tracks below in
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const MusicTrack& t = m_tracks[std::size_t(index.row())];
    switch (role) {
    case PathRole: return t.path;
    case UrlRole: return QUrl::fromLocalFile(t.path);
    case FileNameRole: return files::fileName(t.path);
    case Qt::DisplayRole:
    case TitleRole: return files::deletingPathExtension(files::fileName(t.path));
    case DurationRole: return t.duration;
    case PlayingRole: return !m_playing.isEmpty() && m_playing == t.path;
    default: return {};
    }
}

QHash<int, QByteArray> MusicLibrary::roleNames() const {
    return {{PathRole, "path"},   {UrlRole, "url"},           {FileNameRole, "fileName"},
            {TitleRole, "title"}, {DurationRole, "duration"}, {PlayingRole, "playing"}};
}

void MusicLibrary::ensureFolder() const {
    // A failure is only logged; callers carry on, and a reload then finds no songs.
    if (auto s = files::ensureFolder(m_folder); !s) qCDebug(logEffects) << "music folder:" << s.error().detail;
}

void MusicLibrary::reload() {
    ensureFolder();
    // Each reload takes a new number, and a result is published only if its number is still the
    // latest. With reloads 4 and 5 running, 4 is dropped even if it finishes last, so an older
    // listing can't replace a newer one.
    const std::uint64_t reload = ++m_reloads;
    std::weak_ptr<Alive> alive = m_alive;
    const QString folder = m_folder;
    // The worker uses its own copy of the folder path and reads no members; they are touched only
    // in the queued call, after the check that the library still exists.
    QThreadPool::globalInstance()->start([this, alive, reload, folder] {
        // Hidden files are listed too; only the extension decides. An unreadable folder lists
        // nothing.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
        std::vector<MusicTrack> tracks;
        for (const QString& name : names) {
            if (!isAccepted(name)) continue;
            MusicTrack t{files::appendingPathComponent(folder, name), 0};
            // A file that cannot be probed or has no audio track stays in the list with duration
            // 0.
            if (auto info = MovieInfo::probe(t.path); info && info->firstAudioTrack())
                t.duration = std::max(0.0, info->duration.seconds());
            tracks.push_back(std::move(t));
        }
        sortTracks(tracks);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, reload, tracks = std::move(tracks)]() mutable {
                // The expiry test must come first: once the library is gone, reading m_reloads
                // would go through a dangling pointer.
                if (alive.expired() || reload != m_reloads) return;
                publish(std::move(tracks));
            },
            Qt::QueuedConnection);
    });
}

void MusicLibrary::publish(std::vector<MusicTrack> tracks) {
    // Compared before the move, while m_tracks still holds the old list. Both signals go out after
    // the reset has ended, so their receivers see the new rows.
    const bool countChanges = tracks.size() != m_tracks.size();
    beginResetModel();
    m_tracks = std::move(tracks);
    endResetModel();
    if (countChanges) emit countChanged();
    emit tracksChanged();
}

void MusicLibrary::importFiles(const QStringList& paths) {
    ensureFolder();
    for (const QString& source : paths) {
        if (!isAccepted(source)) continue;
        // A pipe or a device named like a song would hold the copy for ever.
        if (!QFileInfo(source).isFile()) {
            qCWarning(logEffects) << "music import skipped: not a file:" << source;
            continue;
        }
        const QString destination = freeDestination(m_folder, files::fileName(source));
        // QFile::copy never replaces a file that appeared meanwhile; a failure is skipped.
        if (!QFile::copy(source, destination)) qCWarning(logEffects) << "music import failed:" << source;
    }
    // One reload covers the whole batch, and runs even when every file was skipped.
    reload();
}

void MusicLibrary::importUrls(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths << url.toLocalFile();
    importFiles(paths);
}

bool MusicLibrary::remove(const QString& path) {
    // Only a path the model currently lists can go to the Trash; any other leaves the disk
    // untouched and returns false.
    const bool listed = std::any_of(m_tracks.begin(), m_tracks.end(), [&](const MusicTrack& t) { return t.path == path; });
    if (!listed) return false;
    // The preview is stopped before its file is moved away.
    if (m_playing == path) stopPreview();
    const auto trashed = files::moveToTrash(path);
    if (!trashed) {
        qCWarning(logEffects) << "the Trash refused" << path << trashed.error().detail
                              << "; the song stays in the music folder";
    }
    reload();
    return trashed.ok();
}

void MusicLibrary::togglePreview(const QString& path) {
    if (!m_playing.isEmpty() && m_playing == path) {
        stopPreview();
        return;
    }
    // The previous song stops before the next starts, since one SongPreview is reused for all of
    // them. If the start fails, the playing path becomes empty and no row is marked.
    if (m_preview) m_preview->stop();
    if (!m_preview) m_preview = std::make_unique<SongPreview>();
    auto started = m_preview->start(path);
    if (!started) qCDebug(logEffects) << "song preview failed:" << path << started.error().detail;
    setPlaying(started ? path : QString());
}

void MusicLibrary::stopPreview() {
    if (m_preview) m_preview->stop();
    setPlaying({});
}

void MusicLibrary::revealFolder() {
    ensureFolder();
    desktop::openFolder(m_folder);
}

void MusicLibrary::setPlaying(const QString& path) {
    if (path == m_playing) return;
    const QString before = m_playing;
    // Set before the signals, because views answer dataChanged by calling data(), which reads
    // m_playing. Switching from one song to another refreshes both rows; an empty path matches
    // none.
    m_playing = path;
    for (int row = 0; row < count(); ++row) {
        const QString& p = m_tracks[std::size_t(row)].path;
        if (p == before || p == path) emit dataChanged(index(row), index(row), {PlayingRole});
    }
    emit playingChanged();
}

}  // namespace tessary

#include "moc_MusicLibrary.cpp"
