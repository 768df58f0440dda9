#pragma once

#include "platform/media/ReadStop.h"
#include "studio/LibraryDetails.h"
#include "studio/LibraryIndex.h"
#include "studio/LibraryItem.h"
#include "studio/LibraryPictures.h"
#include "studio/RecordingKind.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// The model of the recordings folder: its movie files newest first (one row each), the kind and
// duration of each recording, their pictures (in `pictures`), new recording names and the Trash.
//
//   Library library;                          // scans the folder before it returns
//   library.want(path);                       // a card is shown: its details and picture, soon
//   connect(library.pictures(), &LibraryPictures::thumbnailsChanged, ...);
//   library.reload();                         // after a recording or an export
//
// Threads: everything public runs on the GUI thread, and so does every change of state. The
// folder scan, the index write, detail loads (at most three at a time) and filmstrip loads run
// on the library's own pool ("Thread (pooled)" in a debugger) on copies of what they need;
// their results come back to the GUI thread by queued calls on this object, so a result that
// arrives after the library is gone is dropped. The destructor stops the movie reads of that
// work (a damaged movie may take long to read), waits for what is left of it, then writes an
// index change that is still waiting for its delay.
//
// Kinds and durations are remembered across launches in "library-index.json" in the folder's
// ".edits" folder; a file whose size is unchanged needs no movie opened at start-up.
class Library : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString folder READ folder CONSTANT)
    Q_PROPERTY(tessary::LibraryPictures* pictures READ pictures CONSTANT)
    Q_PROPERTY(bool scanning READ isScanning NOTIFY scanningChanged)

public:
    using Item = LibraryItem;
    using Clock = std::function<QDateTime()>;

    struct Options {
        QString folder;       // the recordings folder; empty: the user's ("Brimvo Studio" in Videos)
        QString cacheFolder;  // where pictures are kept; empty: the user's cache folder
        Clock clock;          // the time new recordings are named after; empty: the system clock
    };

    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,  // file name with extension
        DateRole,  // creation date (QDateTime)
        BytesRole,
        IsExportRole,
        KindRole,      // RecordingKind's number, by kind(of:)
        DurationRole,  // seconds; undefined while unknown
    };

    explicit Library(QObject* parent = nullptr);
    explicit Library(Options options, QObject* parent = nullptr);
    ~Library() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Item>& items() const { return m_items; }
    const QHash<QString, RecordingKind>& kinds() const { return m_kinds; }
    const QHash<QString, double>& durations() const { return m_durations; }
    const QString& folder() const { return m_folder; }
    LibraryPictures* pictures() const { return m_pictures; }
    int count() const { return int(m_items.size()); }
    bool isScanning() const { return m_scanning; }

    // Rescans the folder and merges the result. The constructor's call reads the index and scans
    // synchronously; later calls scan in the background, and every call made while a scan runs
    // folds into one more scan after it.
    Q_INVOKABLE void reload();

    // The kind to show: empty for 0 bytes or a movie the detail loader found without media,
    // exported for an export's name, else the detected kind, cameraVertical while none is known.
    RecordingKind kind(const Item& item) const;
    Q_INVOKABLE int kindOf(const QString& path) const;

    // The path for a recording that starts now: "Brimvo Studio yyyy-MM-dd at HH.mm.ss.mp4" in
    // the folder, by the clock's local time. When that name is taken (a file or its sidecar
    // folder entry exists, or this library handed it out already), " (2)", " (3)", ... is added
    // before the extension, which no export name ends with. Creates nothing.
    QString newRecordingPath();

    // Moves each recording to the Trash and, only after its own move succeeded, its source
    // sidecars (screen, camera, sources, privacy, face, voice) and its edit, pointer track and
    // camera regions; then reloads. A file the Trash
    // refuses stays where it is; nothing is ever deleted instead. The movie being recorded is
    // never moved. Returns the recordings that went, so callers report what really happened.
    Q_INVOKABLE QStringList trash(const QStringList& paths);

    // The movie the recorder is writing now (empty when none): the Trash leaves it alone.
    void setRecordingPath(const QString& path) { m_recordingPath = path; }
    const QString& recordingPath() const { return m_recordingPath; }

    // A view shows the recording's card: load its details and card picture (and the large
    // picture for the hero) before anything else. The newest request is served first; at most
    // 120 wait, the oldest beyond that are dropped.
    Q_INVOKABLE void want(const QString& path);
    // The recording's pictures are out of date (its edit changed): make them again; the old
    // ones stay shown until the new ones arrive.
    Q_INVOKABLE void refresh(const QString& path);

    // Skimming starts on a card: 16 frames of the recording (at most 480 pixels a side, 960
    // when large) appear in pictures()->filmstrips() after a 0.12 s wait; at most 4 strips are
    // kept. Nothing happens while the strip is published or a load for it is pending.
    Q_INVOKABLE void loadFilmstrip(const QString& path, bool large);
    // Skimming ended before the strip came: a waiting load opens nothing, a running one stops
    // before its next frame and publishes nothing.
    Q_INVOKABLE void cancelFilmstrip(const QString& path);
    bool isLoadingFilmstrip(const QString& path) const { return m_filmstripTasks.contains(path); }

    // Schedules the index to be written 2 s from now; a later call restarts the wait, so a burst
    // of changes is written once. The detail loader calls it whenever it changed the index.
    void saveIndexSoon();
    // Writes a waiting index change now (at quit).
    void flushIndex();

    // The detail loader's queue, for the views' and the tests' understanding of what runs.
    int runningLoads() const { return m_running; }
    const QStringList& wantedQueue() const { return m_wanted; }
    int unreadCount() const { return int(m_unread.size()); }

signals:
    void countChanged();
    void itemsChanged();
    void kindsChanged();
    void durationsChanged();
    void scanningChanged();

private:
    struct FilmstripTask {
        std::uint64_t id = 0;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    struct Batched {
        Item item;
        LibraryDetails details;
    };

    void scanned(std::vector<Item> items);
    void apply(std::vector<Item> items);
    void forget(const QString& path);
    void setKinds(QHash<QString, RecordingKind> kinds);
    void setDurations(QHash<QString, double> durations);
    void rowsChanged(const QList<int>& roles);

    void pump();
    void store(const LibraryDetails& details, const Item& item, bool hero);
    void flushBatch();
    void startFilmstrip(const QString& path, bool large, FilmstripTask task);
    void writeIndexInBackground();

    const QString m_folder;
    const QString m_cacheFolder;
    const Clock m_clock;
    LibraryPictures* const m_pictures;

    std::vector<Item> m_items;
    QHash<QString, double> m_durations;
    QHash<QString, RecordingKind> m_kinds;
    QHash<QString, FilmstripTask> m_filmstripTasks;
    QStringList m_filmstripOrder;
    QHash<QString, Item> m_byPath;
    std::optional<QString> m_heroPath;
    bool m_loadedOnce = false;
    bool m_scanning = false;
    bool m_scanAgain = false;
    QSet<QString> m_detailsTried;
    QStringList m_unread;
    QStringList m_wanted;
    QSet<QString> m_stale;
    // How often each recording's pictures were refreshed: a load started before the latest
    // refresh may still finish after the one that follows it, and its pictures are old.
    QHash<QString, std::uint64_t> m_refreshes;
    bool m_heroStale = false;
    int m_running = 0;
    QStringList m_thumbnailOrder;
    std::vector<Batched> m_batch;
    QTimer m_batchFlush;
    LibraryIndex::Entries m_index;
    QTimer m_indexSave;
    QSet<QString> m_handedOut;  // recording names given out by newRecordingPath()
    QString m_recordingPath;    // the movie being recorded
    std::uint64_t m_nextFilmstripId = 1;

    // What the pool's movie reads obey: requested by the destructor, so that it waits for no read.
    ReadStop m_readStop;
    // Declared last so it is destroyed first: its destructor waits for the work still running,
    // while everything that work's results would reach still exists.
    QThreadPool m_pool;
};

}  // namespace tessary
