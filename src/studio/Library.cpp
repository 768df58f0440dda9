#include "studio/Library.h"

#include "document/CameraTrackStore.h"
#include "document/CursorTrack.h"
#include "document/EditStore.h"
#include "document/SidecarFile.h"
#include "document/SourceInfo.h"
#include "layout/AppFolders.h"
#include "platform/files/FileNames.h"
#include "platform/files/Files.h"
#include "platform/files/Trash.h"
#include "studio/StudioLog.h"
#include "studio/ThumbnailCache.h"

#include <QFileInfo>
#include <QFuture>

#include <algorithm>
#include <cstring>

namespace tessary {

namespace {

constexpr int indexSaveDelayMs = 2000;
constexpr int batchFlushDelayMs = 1500;
// Three detail loads, one scan or index write and four filmstrips side by side.
constexpr int poolThreads = 8;

// Moves one file to the user's freedesktop Trash; false when the Trash refuses it, in which case
// the file is where it was. Nothing is ever deleted.
bool moveToTrash(const QString& path) {
    auto moved = files::moveToTrash(path);
    if (!moved) qCWarning(logStudio) << "not moved to the Trash:" << path << moved.error().detail;
    return bool(moved);
}

}  // namespace

Library::Library(QObject* parent) : Library(Options{}, parent) {}

Library::Library(Options options, QObject* parent)
    : QAbstractListModel(parent),
      m_folder(options.folder.isEmpty() ? AppFolders::movies() : options.folder),
      m_cacheFolder(options.cacheFolder.isEmpty() ? ThumbnailCache::folder() : options.cacheFolder),
      m_clock(options.clock ? std::move(options.clock) : Clock([] { return QDateTime::currentDateTime(); })),
      m_pictures(new LibraryPictures(this)) {
    m_pool.setMaxThreadCount(poolThreads);
    m_indexSave.setSingleShot(true);
    m_indexSave.setInterval(indexSaveDelayMs);
    m_indexSave.setTimerType(Qt::PreciseTimer);
    connect(&m_indexSave, &QTimer::timeout, this, &Library::writeIndexInBackground);
    m_batchFlush.setSingleShot(true);
    m_batchFlush.setInterval(batchFlushDelayMs);
    connect(&m_batchFlush, &QTimer::timeout, this, &Library::flushBatch);
    if (auto made = files::ensureFolder(m_folder); !made)
        qCWarning(logStudio) << "recordings folder not created:" << made.error().message();
    reload();
}

Library::~Library() {
    m_readStop.request();
    m_pool.waitForDone();
    flushIndex();
}

// ---- rows ----

int Library::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant Library::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Item& item = m_items[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return item.fileName();
    case PathRole: return item.path;
    case DateRole: return QDateTime::fromMSecsSinceEpoch(item.dateMs);
    case BytesRole: return QVariant::fromValue<qint64>(item.bytes);
    case IsExportRole: return item.isExport;
    case KindRole: return rawValue(kind(item));
    case DurationRole: {
        auto it = m_durations.constFind(item.path);
        return it == m_durations.cend() ? QVariant() : QVariant(*it);
    }
    default: return {};
    }
}

QHash<int, QByteArray> Library::roleNames() const {
    return {{PathRole, "path"},         {NameRole, "name"}, {DateRole, "date"},        {BytesRole, "bytes"},
            {IsExportRole, "isExport"}, {KindRole, "kind"}, {DurationRole, "duration"}};
}

void Library::rowsChanged(const QList<int>& roles) {
    if (!m_items.empty()) emit dataChanged(index(0), index(count() - 1), roles);
}

void Library::setKinds(QHash<QString, RecordingKind> kinds) {
    m_kinds = std::move(kinds);
    emit kindsChanged();
    rowsChanged({KindRole});
}

void Library::setDurations(QHash<QString, double> durations) {
    m_durations = std::move(durations);
    emit durationsChanged();
    rowsChanged({DurationRole});
}

// ---- scan and merge ----

void Library::reload() {
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        m_index = LibraryIndex::read(m_folder);
        apply(LibraryItem::scan(m_folder, m_recordingPath));
        return;
    }
    if (m_scanning) {
        m_scanAgain = true;
        return;
    }
    m_scanning = true;
    emit scanningChanged();
    // The result always arrives as an event, never inside this call (QFuture::then runs its
    // continuation at once when the scan ended first), so a caller sees the scan running when
    // reload() returns and no model signal comes from within it. The destructor waits for the
    // pool, so `this` outlives the task.
    m_pool.start([this, folder = m_folder, recording = m_recordingPath, stop = m_readStop] {
        ReadStop::Scope reads(stop);  // the scan looks into the movies of killed takes
        QMetaObject::invokeMethod(
            this, [this, items = LibraryItem::scan(folder, recording)]() mutable { scanned(std::move(items)); },
            Qt::QueuedConnection);
    });
}

void Library::scanned(std::vector<Item> items) {
    apply(std::move(items));
    m_scanning = false;
    emit scanningChanged();
    if (m_scanAgain) {
        m_scanAgain = false;
        reload();
    }
}

void Library::apply(std::vector<Item> items) {
    if (items != m_items) {
        const bool countChanges = items.size() != m_items.size();
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        emit itemsChanged();
        if (countChanges) emit countChanged();
    }
    m_byPath.clear();
    m_byPath.reserve(qsizetype(m_items.size()));
    for (const Item& item : m_items)
        if (!m_byPath.contains(item.path)) m_byPath.insert(item.path, item);

    m_heroPath.reset();
    for (const Item& item : m_items)
        if (!item.isExport && kind(item) != RecordingKind::empty && kind(item) != RecordingKind::damaged) {
            m_heroPath = item.path;
            break;
        }

    QStringList gone;
    for (auto it = m_pictures->thumbnails().cbegin(); it != m_pictures->thumbnails().cend(); ++it)
        if (!m_byPath.contains(it.key())) gone.append(it.key());
    for (const QString& path : gone) forget(path);
    if (!m_pictures->hero().path.isEmpty() && !m_byPath.contains(m_pictures->hero().path)) m_pictures->setHero({});

    QHash<QString, RecordingKind> kinds = m_kinds;
    QHash<QString, double> durations = m_durations;
    std::vector<const Item*> needDetails;
    for (const Item& item : m_items) {
        if (item.bytes <= 0) continue;
        if (auto known = kinds.constFind(item.path); known != kinds.cend()) {
            // A movie found without media or unreadable is looked at again once its size changed:
            // a take read between its header and its first media, which has them now.
            const auto entry = m_index.constFind(item.fileName());
            const bool unusable = *known == RecordingKind::empty || *known == RecordingKind::damaged;
            if (!unusable || entry == m_index.cend() || entry->bytes == item.bytes) continue;
            kinds.remove(item.path);
            durations.remove(item.path);
            m_detailsTried.remove(item.path);
        }
        auto entry = m_index.constFind(item.fileName());
        if (entry != m_index.cend() && entry->bytes == item.bytes) {
            if (auto kind = recordingKindFromRaw(entry->kind)) {
                kinds.insert(item.path, *kind);
                if (entry->duration) durations.insert(item.path, *entry->duration);
                continue;
            }
        }
        if (item.isExport && m_durations.contains(item.path)) continue;
        needDetails.push_back(&item);
    }
    for (auto it = kinds.begin(); it != kinds.end();) it = m_byPath.contains(it.key()) ? std::next(it) : kinds.erase(it);
    for (auto it = durations.begin(); it != durations.end();)
        it = m_byPath.contains(it.key()) ? std::next(it) : durations.erase(it);
    if (kinds != m_kinds) setKinds(std::move(kinds));
    if (durations != m_durations) setDurations(std::move(durations));

    // The loader takes from the end: the newest recording waiting for details comes first.
    QStringList unread;
    unread.reserve(m_unread.size() + qsizetype(needDetails.size()));
    for (const QString& path : std::as_const(m_unread))
        if (m_byPath.contains(path)) unread.append(path);
    for (auto it = needDetails.rbegin(); it != needDetails.rend(); ++it)
        if (!m_detailsTried.contains((*it)->path)) unread.append((*it)->path);
    m_unread = std::move(unread);

    if (m_heroPath && m_pictures->hero().path != *m_heroPath) want(*m_heroPath);
    pump();
}

void Library::forget(const QString& path) {
    QHash<QString, QImage> thumbnails = m_pictures->thumbnails();
    thumbnails.remove(path);
    m_pictures->setThumbnails(std::move(thumbnails));
    QHash<QString, double> durations = m_durations;
    durations.remove(path);
    setDurations(std::move(durations));
    QHash<QString, RecordingKind> kinds = m_kinds;
    kinds.remove(path);
    setKinds(std::move(kinds));
    QHash<QString, std::vector<QImage>> filmstrips = m_pictures->filmstrips();
    filmstrips.remove(path);
    m_pictures->setFilmstrips(std::move(filmstrips));
    m_filmstripOrder.removeAll(path);
    m_thumbnailOrder.removeAll(path);
    m_detailsTried.remove(path);
    m_stale.remove(path);
}

RecordingKind Library::kind(const Item& item) const {
    if (item.bytes == 0) return RecordingKind::empty;
    const RecordingKind known = m_kinds.value(item.path, RecordingKind::cameraVertical);
    // A movie without media failed, and an unreadable one is damaged, export or not.
    if (known == RecordingKind::empty || known == RecordingKind::damaged) return known;
    if (item.isExport) return RecordingKind::exported;
    return known;
}

int Library::kindOf(const QString& path) const {
    auto it = m_byPath.constFind(path);
    return it == m_byPath.cend() ? rawValue(RecordingKind::cameraVertical) : rawValue(kind(*it));
}

// ---- names and the Trash ----

QString Library::newRecordingPath() {
    // Every sidecar's name must fit the file system too, numbered or not.
    const QString stem = files::shortenedName(
        QStringLiteral("Brimvo Studio ") + m_clock().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")),
        files::maxNameBytes(m_folder) - sidecar::sidecarSuffixRoom - int(strlen(" (9999).mp4")));
    const auto taken = [&](const QString& path) {
        return m_handedOut.contains(path) || QFileInfo::exists(path) ||
               QFileInfo::exists(files::sidecarFolder(path) + u'/' + files::fileName(path) + QStringLiteral(".sources.json"));
    };
    QString path = files::appendingPathComponent(m_folder, stem + QStringLiteral(".mp4"));
    for (int n = 2; taken(path); ++n)
        path = files::appendingPathComponent(m_folder, stem + QStringLiteral(" (%1).mp4").arg(n));
    m_handedOut.insert(path);
    return path;
}

QStringList Library::trash(const QStringList& paths) {
    QStringList moved;
    for (const QString& path : paths) {
        // The recorder still writes the file: moving it would lose the recording in progress.
        if (!m_recordingPath.isEmpty() && path == m_recordingPath) {
            qCWarning(logStudio) << "not moved to the Trash while it is being recorded:" << path;
            continue;
        }
        // The sidecars follow only a movie that went: moved alone they would leave a movie
        // without its sources.
        if (!moveToTrash(path)) continue;
        moved << path;
        // Its index entry goes too: a recording made later under the same name must not be
        // taken for it.
        if (m_index.remove(files::fileName(path)) > 0) saveIndexSoon();
        for (const QString& sidecar : SourceStore::sidecars(path)) (void)moveToTrash(sidecar);
        // The small files of the recording go with it too: left behind they would be settings
        // of a movie that is no longer there, and put back from the Trash they come back with it.
        for (std::string_view suffix :
             {std::string_view(EditStore::suffix), std::string_view(CursorTrackStore::suffix), CameraTrackStore::suffix})
            if (const QString sidecar = files::sidecarPath(path, suffix); QFileInfo::exists(sidecar))
                (void)moveToTrash(sidecar);
    }
    reload();
    return moved;
}

// ---- the index file ----

void Library::saveIndexSoon() { m_indexSave.start(); }

void Library::writeIndexInBackground() {
    m_pool.start([entries = m_index, folder = m_folder] {
        if (auto written = LibraryIndex::write(entries, folder); !written)
            qCWarning(logStudio) << "library index not written:" << written.error().message();
    });
}

void Library::flushIndex() {
    if (!m_indexSave.isActive()) return;
    m_indexSave.stop();
    if (auto written = LibraryIndex::write(m_index, m_folder); !written)
        qCWarning(logStudio) << "library index not written:" << written.error().message();
}

}  // namespace tessary

#include "moc_Library.cpp"
