// The detail loader of the library: requests of views and the background sweep, at most three
// loads at once, results taken into the published state at once or in batches.
#include "studio/Library.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary {

namespace {

constexpr int maxRunning = 3;
constexpr qsizetype maxWanted = 120;
constexpr qsizetype maxThumbnails = 200;

}  // namespace

void Library::want(const QString& path) {
    const bool isHero = m_heroPath && *m_heroPath == path;
    const bool served = m_pictures->thumbnails().contains(path) && !m_stale.contains(path) &&
                        (!isHero || (m_pictures->hero().path == path && !m_heroStale));
    if (served) {
        if (!m_thumbnailOrder.isEmpty() && m_thumbnailOrder.last() == path) return;
        if (const qsizetype at = m_thumbnailOrder.lastIndexOf(path); at >= 0) m_thumbnailOrder.removeAt(at);
        m_thumbnailOrder.append(path);
        return;
    }
    m_wanted.removeAll(path);
    m_wanted.append(path);
    if (m_wanted.size() > maxWanted) m_wanted.remove(0, m_wanted.size() - maxWanted);
    pump();
}

void Library::refresh(const QString& path) {
    ++m_refreshes[path];
    m_stale.insert(path);
    cancelFilmstrip(path);
    if (m_pictures->hero().path == path) m_heroStale = true;
    if (m_pictures->filmstrips().contains(path)) {
        QHash<QString, std::vector<QImage>> filmstrips = m_pictures->filmstrips();
        filmstrips.remove(path);
        m_pictures->setFilmstrips(std::move(filmstrips));
    }
    m_filmstripOrder.removeAll(path);
    want(path);
}

void Library::pump() {
    while (m_running < maxRunning) {
        QString path;
        bool isWanted = false;
        if (!m_wanted.isEmpty()) {
            path = m_wanted.takeLast();
            isWanted = true;
        } else if (!m_unread.isEmpty()) {
            path = m_unread.takeLast();
            if (m_detailsTried.contains(path)) continue;
        } else {
            return;
        }
        auto found = m_byPath.constFind(path);
        if (found == m_byPath.cend() || found->bytes < 1) continue;
        const Item item = *found;
        m_detailsTried.insert(path);
        ++m_running;
        std::optional<LibraryIndexEntry> known;
        if (auto entry = m_index.constFind(item.fileName()); entry != m_index.cend() && entry->bytes == item.bytes)
            known = *entry;
        const bool large = isWanted && m_heroPath && *m_heroPath == path;
        QtConcurrent::run(&m_pool, [stop = m_readStop, path, known, isWanted, large, cacheFolder = m_cacheFolder] {
            ReadStop::Scope reads(stop);
            return LibraryDetails::load(path, known, isWanted, large, cacheFolder);
        }).then(this, [this, item, large, refreshes = m_refreshes.value(path)](LibraryDetails details) {
            // A load that ends before its continuation is attached would run this at once,
            // inside the loop above; the queue keeps the count and the pump out of it.
            QMetaObject::invokeMethod(
                this,
                [this, item, large, refreshes, details = std::move(details)]() mutable {
                    // Pictures drawn before a refresh may show what the edit now hides; the
                    // load the refresh asked for brings the new ones.
                    if (m_refreshes.value(item.path) != refreshes) {
                        details.thumbnail = QImage();
                        details.large = QImage();
                    }
                    store(details, item, large);
                    --m_running;
                    pump();
                },
                Qt::QueuedConnection);
        });
    }
}

void Library::store(const LibraryDetails& details, const Item& item, bool hero) {
    if (details.thumbnail.isNull() && !hero) {
        m_batch.push_back({item, details});
        if (!m_batchFlush.isActive()) m_batchFlush.start();
        return;
    }
    const QString& path = item.path;
    if (!m_byPath.contains(path)) return;  // the recording left the folder meanwhile
    if (auto it = m_kinds.constFind(path); it == m_kinds.cend() || *it != details.kind) {
        QHash<QString, RecordingKind> kinds = m_kinds;
        kinds.insert(path, details.kind);
        setKinds(std::move(kinds));
    }
    if (details.duration) {
        if (auto it = m_durations.constFind(path); it == m_durations.cend() || *it != *details.duration) {
            QHash<QString, double> durations = m_durations;
            durations.insert(path, *details.duration);
            setDurations(std::move(durations));
        }
    }
    if (!details.thumbnail.isNull()) {
        QHash<QString, QImage> thumbnails = m_pictures->thumbnails();
        thumbnails.insert(path, details.thumbnail);
        m_stale.remove(path);
        m_thumbnailOrder.removeAll(path);
        m_thumbnailOrder.append(path);
        while (m_thumbnailOrder.size() > maxThumbnails) {
            const QString oldest = m_thumbnailOrder.takeFirst();
            // The hero's card stays even when it is the least recently used.
            if (oldest != m_pictures->hero().path) thumbnails.remove(oldest);
        }
        m_pictures->setThumbnails(std::move(thumbnails));
    }
    if (hero && !details.large.isNull()) {
        m_pictures->setHero({path, details.large});
        m_heroStale = false;
    }
    if (!details.lasting) return;
    const LibraryIndexEntry entry{item.bytes, rawValue(details.kind), details.duration};
    if (auto it = m_index.constFind(item.fileName()); it == m_index.cend() || !(*it == entry)) {
        m_index.insert(item.fileName(), entry);
        saveIndexSoon();
    }
}

void Library::flushBatch() {
    m_batchFlush.stop();
    QHash<QString, RecordingKind> kinds = m_kinds;
    QHash<QString, double> durations = m_durations;
    for (const Batched& done : m_batch) {
        if (!m_byPath.contains(done.item.path)) continue;
        kinds.insert(done.item.path, done.details.kind);
        if (done.details.duration) durations.insert(done.item.path, *done.details.duration);
        // A damaged movie has no stored kind, nor one that could not be read for now: it is
        // looked at again at the next start.
        if (done.details.kind == RecordingKind::damaged || !done.details.lasting) continue;
        m_index.insert(done.item.fileName(),
                       LibraryIndexEntry{done.item.bytes, rawValue(done.details.kind), done.details.duration});
    }
    m_batch.clear();
    if (kinds != m_kinds) setKinds(std::move(kinds));
    if (durations != m_durations) setDurations(std::move(durations));
    saveIndexSoon();
}

}  // namespace tessary
